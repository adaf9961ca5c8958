#!/usr/bin/env bash
# What a user meets after `cmake --install`: the manual pages show every
# command, bash completes commands, options, presets and database files, the
# zsh and fish completions parse, and the software-centre metadata validates.
#   desktop/install_test.sh CMAKE BUILD_DIR
set -euo pipefail

cmake=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
failures=0
fail() {
  echo "install_test: $*" >&2
  failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
cli=$prefix/bin/paravis-cli
programs=(paravis-cli zoomwell)
[ -x "$prefix/bin/paravis" ] && programs+=(paravis)

# Manual pages: one per program; man shows every command of paravis-cli.
for p in "${programs[@]}"; do
  [ -f "$prefix/share/man/man1/$p.1.gz" ] || fail "no manual page $p.1.gz"
done
if command -v man >/dev/null; then
  page=$(MANWIDTH=120 man -l "$prefix/share/man/man1/paravis-cli.1.gz" 2>&1)
  commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } on && /^  / { print $1; next } { on = 0 }')
  [ -n "$commands" ] || fail "paravis-cli --help lists no commands"
  for c in $commands; do
    grep -Eq "^ +$c\$" <<<"$page" || fail "man paravis-cli shows no section for the command $c"
  done
  grep -q '^NAME' <<<"$page" || fail "man paravis-cli has no NAME section"
else
  echo "install_test: man is missing; the pages were not shown" >&2
fi

# bash: the completions installed where bash-completion looks, run on a
# few command lines ("|" separates the expected words).
bash_dir=$prefix/share/bash-completion/completions
for p in "${programs[@]}"; do
  [ -f "$bash_dir/$p" ] || fail "no bash completion for $p"
done
if [ -f /usr/share/bash-completion/bash_completion ]; then
  mkdir -p "$tmp/files/sub"
  touch "$tmp/files/a.pvi" "$tmp/files/b.mpv" "$tmp/files/c.jpg"
  complete_line() { # FILE WORD... -> the completions of the last word, sorted, joined by "|"
    (cd "$tmp/files" && bash --norc --noprofile -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"
      shift
      COMP_WORDS=("$@")
      COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"
      COMP_POINT=${#COMP_LINE}
      func=$(complete -p "$1" | sed -E "s/.* -F ([^ ]+) .*/\1/")
      "$func" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd "|"' _ "$@")
  }
  check() { # EXPECTED FILE WORD...
    local expected=$1
    shift
    local got
    got=$(complete_line "$@")
    [ "$got" = "$expected" ] || fail "bash completion of '${*:2}': '$got', expected '$expected'"
  }
  check "search" "$bash_dir/paravis-cli" paravis-cli sea
  check "undo" "$bash_dir/paravis-cli" paravis-cli un
  check "--prefer-folder|--preset" "$bash_dir/paravis-cli" paravis-cli search x.pvi --pre
  check "--preset" "$bash_dir/paravis-cli" paravis-cli search x.pvi --pres
  check "hard|symbolic" "$bash_dir/paravis-cli" paravis-cli search x.pvi --crc --link ""
  check "quality,resolution" "$bash_dir/paravis-cli" paravis-cli search x.pvi --keep quality,r
  check "sub" "$bash_dir/paravis-cli" paravis-cli search a.pvi --reference ""
  check "none|normal" "$bash_dir/paravis-cli" paravis-cli search x.pvi --preset n
  check "none|normal" "$bash_dir/paravis-cli" paravis-cli search x.pvi --preset=n
  check "JPEG,PCX|JPEG,PNG|JPEG,PPM|JPEG,PSD|JPEG,PSP|JPEG,PhotoCD" "$bash_dir/paravis-cli" \
    paravis-cli scan x.pvi --types JPEG,P
  check "a.pvi|b.mpv|sub" "$bash_dir/paravis-cli" paravis-cli info ""
  check "sub" "$bash_dir/paravis-cli" paravis-cli scan a.pvi ""
  check "sub" "$bash_dir/paravis-cli" paravis-cli search a.pvi --inbound ""
  check "add|list|remove" "$bash_dir/paravis-cli" paravis-cli ignore ""
  check "--token-file" "$bash_dir/zoomwell" zoomwell -listen --tok
  check "proportional" "$bash_dir/zoomwell" zoomwell scale --mode p
  if [ -f "$bash_dir/paravis" ]; then
    check "a.pvi|b.mpv|sub" "$bash_dir/paravis" paravis ""
  fi
else
  echo "install_test: bash-completion is missing; bash completion was not run" >&2
fi

# zsh and fish: the scripts parse.
for p in "${programs[@]}"; do
  zsh_file=$prefix/share/zsh/vendor-completions/_$p
  fish_file=$prefix/share/fish/vendor_completions.d/$p.fish
  [ -f "$zsh_file" ] || fail "no zsh completion for $p"
  [ -f "$fish_file" ] || fail "no fish completion for $p"
  if command -v zsh >/dev/null; then zsh -n "$zsh_file" || fail "zsh cannot parse $zsh_file"; fi
  if command -v fish >/dev/null; then fish -n "$fish_file" || fail "fish cannot parse $fish_file"; fi
done

# Software-centre metadata.
if command -v appstreamcli >/dev/null; then
  for m in "$prefix"/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net --explain "$m" >"$tmp/validate.txt" 2>&1 ||
      fail "appstreamcli validate: $(cat "$tmp/validate.txt")"
  done
  [ -f "$prefix/share/metainfo/com.kelm.Zoomwell.metainfo.xml" ] || fail "no metadata for Zoomwell"
else
  echo "install_test: appstreamcli is missing; the metadata was not validated" >&2
fi

[ "$failures" -eq 0 ]
