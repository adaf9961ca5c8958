#!/usr/bin/env bash
# Runs a command on a private headless Wayland compositor (weston), with Qt's
# Wayland platform, for window tests on Wayland:
#   scripts/run-under-weston.sh CMD [ARG...]
# WESTON_SCREEN=WxH sets the output's size (default 1280x1024). The compositor
# allows its screenshot tool (weston-screenshooter), which writes into the
# command's working folder.
# Exits 77 (a skipped test) when weston or Qt's Wayland platform is missing
# or the compositor does not come up; otherwise returns CMD's exit code.
set -u

skip() {
  echo "run-under-weston: $*; skipped" >&2
  exit 77
}

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARG...]" >&2
  exit 2
fi
command -v weston >/dev/null 2>&1 || skip "weston is missing"
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
  compgen -G "/usr/lib/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
  skip "Qt's Wayland platform (qt6-wayland) is missing"

runtime=$(mktemp -d "${TMPDIR:-/tmp}/weston-run.XXXXXX") || exit 1
chmod 700 "$runtime"
socket="$runtime/wayland-0"
size=${WESTON_SCREEN:-1280x1024}
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman --debug \
  --socket=wayland-0 --idle-time=0 --width="${size%x*}" --height="${size#*x}" \
  >"$runtime/weston.log" 2>&1 &
compositor=$!
stop_compositor() {
  kill "$compositor" 2>/dev/null
  wait "$compositor" 2>/dev/null
  rm -rf "$runtime"
}
deadline=$((SECONDS + 10))
until [ -S "$socket" ]; do
  if ! kill -0 "$compositor" 2>/dev/null; then
    cat "$runtime/weston.log" >&2
    rm -rf "$runtime"
    skip "weston ended at once"
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    stop_compositor
    skip "weston did not open its socket within 10 s"
  fi
  sleep 0.1
done

# The socket by its full path: the command may choose a runtime folder of its
# own (the tests do). No X display and no session bus are reachable.
export WAYLAND_DISPLAY="$socket"
export QT_QPA_PLATFORM=wayland
export DBUS_SESSION_BUS_ADDRESS=disabled:
unset DISPLAY
"$@"
rc=$?
stop_compositor
exit "$rc"
