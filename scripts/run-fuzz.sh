#!/usr/bin/env bash
# Runs every libFuzzer target of a clang fuzz build for a while, seeded with the
# sample pictures and the kept regression inputs. New crashes land in
# fuzz/corpus-work/<target>/; keep each as a regression input in fuzz/regressions/.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
for t in "$build"/fuzz/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  work="$root/fuzz/corpus-work/$name"
  mkdir -p "$work/corpus" "$work/crashes"
  echo "== $name for ${seconds}s"
  "$t" "$work/corpus" "$root/testdata/formats" "$root/fuzz/regressions" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=1048576 \
    -artifact_prefix="$work/crashes/" -print_final_stats=1
done
