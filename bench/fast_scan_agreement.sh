#!/bin/sh
# How far a fast scan's search results are from an exact scan's: photo-like
# JPEGs (make_photos) with copies of the kinds a collection holds (saved again
# at quality 45, half the size, 5 % brighter, 2 % cut off each edge) are
# scanned twice, exact and with --fast, and every tolerance preset searches
# both databases with grouping. Per preset it prints the exact search's
# groups, how many of them the fast search finds unchanged, how many it finds
# split or widened, how many it misses altogether, the pairs of the exact
# search's groups that the fast search does not group ("lost"), and the
# pairs that only
# the fast search puts into one group: "extra" when both are copies of one
# photo (a true match the exact search missed), "false" when they are not.
#
#   bench/fast_scan_agreement.sh BUILD [COUNT [WIDTHxHEIGHT]]
#
# Defaults: 24 photos of 4000 x 3000. Needs GraphicsMagick (gm) and python3.
set -eu
build=$(cd "$1" && pwd)
count=${2:-24}
size=${3:-4000x3000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in home config data state runtime pics; do mkdir -p "$work/$d"; done
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" ZOOMWELL_EXE="$build/src/scaler/zoomwell"
cli="$build/src/cli/paravis-cli"

"$build/src/engine/make_photos" "$work/pics" "$count" "$size" >/dev/null
for f in "$work"/pics/photo_*.jpg; do
  b=${f%.jpg}
  gm convert "$f" -quality 45 "${b}_q45.jpg"
  gm convert "$f" -resize 50% -quality 90 "${b}_half.jpg"
  gm convert "$f" -modulate 105 -quality 90 "${b}_bright.jpg"
  gm convert "$f" -shave 2%x2% -quality 90 "${b}_cut.jpg"
done

"$cli" scan "$work/exact.pvi" "$work/pics" --engine '*=2' >/dev/null 2>&1
"$cli" scan "$work/fast.pvi" "$work/pics" --engine '*=2' --fast >/dev/null 2>&1

printf '%-20s %7s %7s %7s %7s %7s %7s %7s\n' preset groups found changed missing lost extra false
for preset in none small normal higher general disturbance color extreme-disturbance; do
  "$cli" search "$work/exact.pvi" --preset "$preset" --grouped --format tsv >"$work/exact.tsv" 2>/dev/null || true
  "$cli" search "$work/fast.pvi" --preset "$preset" --grouped --format tsv >"$work/fast.tsv" 2>/dev/null || true
  python3 - "$preset" "$work/exact.tsv" "$work/fast.tsv" <<'EOF'
import sys
def groups(path):
    blocks = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        f = line.rstrip("\n").split("\t")
        if len(f) >= 5:
            blocks.setdefault(f[0], set()).add(f[4])
    return [frozenset(g) for g in blocks.values()]
exact, fast = groups(sys.argv[2]), groups(sys.argv[3])
found = sum(1 for g in exact if g in fast)
# A group is missing when the fast search holds none of its pairs.
def pairs(gs):
    return {frozenset((a, b)) for g in gs for a in g for b in g if a < b}
fast_pairs, exact_pairs = pairs(fast), pairs(exact)
missing = sum(1 for g in exact if not (pairs([g]) & fast_pairs))
import os, re
def photo(path):
    return re.sub(r"(photo_\d+).*", r"\1", os.path.basename(path))
only_fast = fast_pairs - exact_pairs
extra = sum(1 for p in only_fast if len({photo(x) for x in p}) == 1)
false = len(only_fast) - extra
lost = len(exact_pairs - fast_pairs)
print("%-20s %7d %7d %7d %7d %7d %7d %7d" % (sys.argv[1], len(exact), found, len(exact) - found - missing, missing, lost,
                                             extra, false))
EOF
done
