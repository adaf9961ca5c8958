#!/bin/sh
# Engine hosts on shared storage: one and two `zoomwell -listen` hosts on
# this machine, each pinned to a core of its own with taskset (the second
# host on core 1, the first on core 0, which the scanning client shares),
# scan the same pictures once with a path map (the hosts read the files
# themselves) and once without (the client uploads them). Every case runs
# ROUNDS times, the cases in turn, into a new database; it prints each
# case's median wall time, files per second, the client's own CPU time
# (user + system of paravis-cli) and how the files reached the engines.
#
#   bench/engine_hosts.sh BUILD [COUNT [WIDTHxHEIGHT [ROUNDS [FOLDER]]]]
#
# Defaults: 24 photo-like JPEGs of 4000 x 3000 (make_photos), 3 rounds; with
# FOLDER its pictures are scanned instead. Needs taskset and python3.
set -eu
build=$(cd "$1" && pwd)
count=${2:-24}
size=${3:-4000x3000}
rounds=${4:-3}
folder=${5:-}
work=$(mktemp -d)
hosts=""
cleanup() {
  for pid in $hosts; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for d in home config data state runtime pics; do mkdir -p "$work/$d"; done
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" ZOOMWELL_EXE="$build/src/scaler/zoomwell"
cli="$build/src/cli/paravis-cli"
if [ -n "$folder" ]; then
  pics=$(cd "$folder" && pwd)
else
  pics="$work/pics"
  "$build/src/engine/make_photos" "$pics" "$count" "$size" >/dev/null
fi
printf 'bench-token' >"$work/token"
chmod 600 "$work/token"

# start_host CORE: a host pinned to CORE that may read the pictures; sets $port.
start_host() {
  taskset -c "$1" "$build/src/scaler/zoomwell" -listen 127.0.0.1:0 --token-file "$work/token" \
    --allow-read "$pics" >"$work/host$1.out" 2>&1 &
  hosts="$hosts $!"
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/host$1.out")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "engine host on core $1 did not start" >&2
  exit 1
}
start_host 0
port0=$port
start_host 1
port1=$port

python3 - "$cli" "$work" "$pics" "$port0" "$port1" "$rounds" <<'EOF'
import os, re, resource, statistics, subprocess, sys, time
cli, work, pics, port0, port1, rounds = sys.argv[1:6] + [int(sys.argv[6])]
def engines(ports, mapped):
    args = []
    for p in ports:
        entry = f"127.0.0.1:{p}=2" + (f",map={pics}:{pics}" if mapped else "")
        args += ["--engine", entry]
    return args + ["--engine-token", f"{work}/token"]
cases = [("2 hosts, path map", [port0, port1], True), ("1 host, path map", [port1], True),
         ("2 hosts, upload", [port0, port1], False), ("1 host, upload", [port1], False)]
results = {c[0]: [] for c in cases}
for _ in range(rounds):
    for name, ports, mapped in cases:
        db = f"{work}/bench.pvi"
        if os.path.exists(db): os.remove(db)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        out = subprocess.run(["taskset", "-c", "0", cli, "scan", db, pics] + engines(ports, mapped),
                             capture_output=True, text=True)
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if out.returncode != 0:
            sys.exit(f"{name}: scan failed ({out.returncode}): {out.stderr}")
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        field = lambda caption: int(re.search(caption + r" :\s+(\d+)", out.stdout).group(1))
        results[name].append((wall, cpu, field("analyzed pictures"), field("read by the engines"),
                              field("sent to the engines")))
print(f"{'case':20} {'wall s':>8} {'files/s':>8} {'client CPU s':>13} {'read':>5} {'sent':>5}")
for name, runs in results.items():
    wall = statistics.median(r[0] for r in runs)
    cpu = statistics.median(r[1] for r in runs)
    files = runs[0][2]
    print(f"{name:20} {wall:8.2f} {files / wall:8.2f} {cpu:13.2f} {runs[0][3]:5} {runs[0][4]:5}")
EOF
