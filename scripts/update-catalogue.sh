#!/usr/bin/env bash
# Brings one translation catalogue up to date with the texts of the sources:
#   update-catalogue.sh LUPDATE SOURCE_DIR LANGUAGE CATALOGUE.ts
# Used by `make translations` and by the test that the catalogues are current.
set -euo pipefail
lupdate=$1 sources=$2 language=$3 catalogue=$4
"$lupdate" -recursive "$sources" -extensions cc,h -locations none -no-obsolete \
  -source-language en -target-language "$language" -ts "$catalogue"
