#!/bin/bash
# A hostile run against a -listen engine host:
#
# 1. Connections: the host runs with a descriptor limit of 1024 (ulimit -n);
#    1,100 idle TCP connections are opened to it (without the token, without a
#    byte sent) and closed again; then `paravis-cli engines test` (connect,
#    version, ping, one thumb) must be served. Prints how long that took and
#    how many of the idle connections the host had let in.
# 2. Memory: small files that declare large pictures (bench/make_bombs.py:
#    a 2 x 2 PNG scaled to 16000 x 16000, a 16384^2 AVIF, a 16000^2 TIFF, a
#    16383^2 WebP), four at once per host, through bench_host_memory
#    (BM_Bomb), once with a memory budget of 1 GiB and once with 3 GiB
#    (ZOOMWELL_MEMORY_BUDGET, when set, names the budgets instead). Prints
#    each host's peak resident memory (host_peak_MB, in MiB) and how many
#    jobs were refused.
#
# Usage: bench/hostile_host.sh [BUILD_DIR]   (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
zoomwell=$build/src/scaler/zoomwell
cli=$build/src/cli/paravis-cli
work=$(mktemp -d)
host_pid=
cleanup() {
  [[ -n $host_pid ]] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'hostile-run-token\n' >"$work/token"
chmod 600 "$work/token"

echo "== 1,100 idle connections against a host with 1,024 descriptors"
(
  ulimit -n 1024
  exec "$zoomwell" -listen 127.0.0.1:0 --token-file "$work/token" >"$work/host.out" 2>"$work/host.err"
) &
host_pid=$!
for _ in $(seq 100); do
  grep -q listening "$work/host.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/host.out")
[[ -n $port ]] || { echo "the host did not start: $(cat "$work/host.err")"; exit 1; }

python3 - "$port" <<'EOF'
import socket, sys, time
port = int(sys.argv[1])
conns = []
for _ in range(1100):
    s = socket.socket()
    s.settimeout(5)
    s.connect(("127.0.0.1", port))
    conns.append(s)
time.sleep(1)  # let the host take them in (or close them)
closed_by_host = 0
for s in conns:
    s.setblocking(False)
    try:
        if s.recv(1) == b"":
            closed_by_host += 1
    except BlockingIOError:
        pass
    except OSError:
        closed_by_host += 1
print(f"idle connections opened: {len(conns)}, closed at once by the host: {closed_by_host}")
for s in conns:
    s.close()
EOF
start=$(date +%s.%N)
if "$cli" engines test "127.0.0.1:$port" --engine-token "$work/token" >"$work/test.out" 2>&1; then
  result=served
else
  result=FAILED
fi
end=$(date +%s.%N)
printf 'client after the flood: %s in %.2f s\n' "$result" "$(echo "$end - $start" | bc)"
[[ $result == served ]] || cat "$work/test.out"
kill "$host_pid"
wait "$host_pid" 2>/dev/null || true
host_pid=

bombs=$work/bombs
python3 "$here/make_bombs.py" "$bombs"
avifenc -s 10 "$bombs/flat.png" "$bombs/bomb.avif" >/dev/null
cwebp -quiet -q 10 "$bombs/webp.png" -o "$bombs/bomb.webp"
export HOST_MEMORY_BOMBS="$bombs/tiny.png@16000x16000;$bombs/bomb.avif@24x24;$bombs/tiff.tif@24x24;$bombs/bomb.webp@24x24"
for budget in ${ZOOMWELL_MEMORY_BUDGET:-1073741824 3221225472}; do
  echo
  echo "== bombs, four at once per host, memory budget $budget bytes ($((budget >> 20)) MiB)"
  ZOOMWELL_MEMORY_BUDGET=$budget "$build/bench/bench_host_memory" --benchmark_filter=BM_Bomb
done
