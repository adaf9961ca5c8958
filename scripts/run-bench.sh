#!/usr/bin/env bash
# Runs every benchmark binary of a build folder. Figures are ratios measured in
# one run: the machine is shared and noisy.
set -euo pipefail
build=${1:-build}
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true || status=1
done
exit $status
