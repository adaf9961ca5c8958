#!/usr/bin/env bash
# Runs a command on a private virtual X server with a small window manager
# that keeps the standard window states (maximised, minimised, above), for
# window tests that need real positions and window states:
#   scripts/run-under-xvfb.sh CMD [ARG...]
# Exits 77 (a skipped test) when the X server, the window manager or xprop is
# missing or the window manager does not come up; otherwise returns CMD's exit
# code.
set -u

skip() {
  echo "run-under-xvfb: $*; skipped" >&2
  exit 77
}

if [ "${1-}" = "--inside" ]; then
  # On the virtual display: the window manager first, then the command.
  shift
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  stop_wm() {
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
  }
  # The manager is ready once it names its check window on the root window.
  deadline=$((SECONDS + 5))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$wm" 2>/dev/null; then
      skip "the window manager ended at once"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      stop_wm
      skip "the window manager did not answer within 5 s"
    fi
    sleep 0.1
  done
  export QT_QPA_PLATFORM=xcb
  # No session bus: without this a D-Bus client on the display would reach the
  # caller's bus or start one of its own through the display. A test that
  # needs a bus runs through run-under-dbus.sh inside this script.
  export DBUS_SESSION_BUS_ADDRESS=disabled:
  "$@"
  rc=$?
  stop_wm
  exit "$rc"
fi

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARG...]" >&2
  exit 2
fi
for tool in xvfb-run Xvfb xauth openbox xprop; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing"
done
# A random first display number keeps parallel runs from racing for the same one.
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 ${XVFB_SCREEN:-1280x1024x24}" "$0" --inside "$@"
