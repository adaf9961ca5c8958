#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus that ends with it:
#   scripts/run-under-dbus.sh CMD [ARG...]
# Exits 77 (a skipped test) when dbus-run-session is missing; otherwise
# returns CMD's exit code.
set -u
if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARG...]" >&2
  exit 2
fi
if ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "run-under-dbus: dbus-run-session is missing; skipped" >&2
  exit 77
fi
exec dbus-run-session -- "$@"
