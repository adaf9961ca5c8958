#!/usr/bin/env bash
# Kill trial of a permanent delete: scans N distinct pictures into a database,
# then, ROUNDS times, deletes them all with `paravis-cli delete --permanent`
# and kills it with SIGKILL at a random moment. After each kill every file
# that is gone must have its content (CRC and size) in the blacklist.
#   bench/delete_kill_trial.sh [BUILD] [N=1500] [ROUNDS=20]
# Also prints the time of one whole delete, to compare with the same delete
# without the blacklist (--move-to, which remembers nothing).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
n=${2:-1500}
rounds=${3:-20}
cli="$build/src/cli/paravis-cli"
export ZOOMWELL_EXE="$build/src/scaler/zoomwell"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
src=$(cd "$(dirname "$0")/.." && pwd)/testdata/formats/jpeg.jpg
[ -f "$src" ] || src=$(ls "$(dirname "$0")"/../testdata/formats/*.jpg | head -1)

# Distinct contents: the same picture with a different tail after its end.
mkdir -p "$work/orig"
python3 - "$src" "$work/orig" "$n" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
for i in range(int(sys.argv[3])):
    open(f"{sys.argv[2]}/p{i:05d}.jpg", 'wb').write(data + b'tail %d' % i)
PY
cp -a "$work/orig" "$work/pics"
"$cli" scan "$work/pristine.pvi" "$work/pics" 2>/dev/null
"$cli" crc "$work/pics"/*.jpg >"$work/crcs.txt"

failures=0
interrupted=0
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/pics" "$work/repo.dat"
  cp -a "$work/orig" "$work/pics"
  cp "$work/pristine.pvi" "$work/round.pvi"
  "$cli" delete "$work/round.pvi" "$work/pics"/*.jpg --permanent --yes --repository "$work/repo.dat" \
    >/dev/null 2>&1 &
  pid=$!
  sleep "0.$(printf "%03d" $((RANDOM % 250 + 20)))"
  if kill -KILL "$pid" 2>/dev/null; then interrupted=$((interrupted + 1)); fi
  wait "$pid" 2>/dev/null || true
  "$cli" blacklist list --repository "$work/repo.dat" 2>/dev/null | tr 'a-f' 'A-F' >"$work/list.txt" || true
  missing=0 lost=0
  while read -r crc size path; do
    [ -e "$path" ] && continue
    missing=$((missing + 1))
    grep -qi "^$crc[[:space:]]$size\$" "$work/list.txt" || lost=$((lost + 1))
  done < <(awk '{print $1, $2, $3}' "$work/crcs.txt")
  echo "round $round: $missing of $n deleted, $lost of them not in the blacklist"
  [ "$lost" -eq 0 ] || failures=$((failures + 1))
done
echo "$interrupted of $rounds deletes killed; $failures rounds lost blacklist entries"

# One whole delete, and the same files moved (no blacklist), at the same priority.
for what in delete move; do
  rm -rf "$work/pics" "$work/moved" "$work/repo.dat"
  cp -a "$work/orig" "$work/pics"
  cp "$work/pristine.pvi" "$work/round.pvi"; mkdir -p "$work/moved"
  args=(--permanent); [ "$what" = move ] && args=(--move-to "$work/moved")
  start=$(date +%s.%N)
  "$cli" delete "$work/round.pvi" "$work/pics"/*.jpg "${args[@]}" --yes --repository "$work/repo.dat" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$what of $n files: $(python3 -c "print(round($end - $start, 2))") s"
done
[ "$failures" -eq 0 ]
