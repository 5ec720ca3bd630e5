#!/usr/bin/env bash
# Runs a program on a virtual screen of 1366×768 managed by a window manager (Xvfb and
# openbox), so that windows get real frames and are placed as on a user's desktop.
#   under-window-manager.sh PROGRAM [ARGS...]
# The window manager keeps its files in a folder of its own, removed at the end.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: under-window-manager.sh PROGRAM [ARGS...]" >&2; exit 2; }
for t in Xvfb openbox; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/setup.sh test installs it)" >&2; exit 2; }
done
work=$(mktemp -d)
xpid=""; wpid=""
cleanup() {
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# the server picks a free display and writes its number
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
# ready when openbox has started up (it runs the startup command last); it may first have to
# read the fonts into a cache of its own
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
  openbox --startup "touch $work/ready" >"$work/openbox.log" 2>&1 &
wpid=$!
for _ in $(seq 300); do [ -e "$work/ready" ] && break; sleep 0.1; done
[ -e "$work/ready" ] || { echo "openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 1; }
# the program belongs to the test run that started this script (the suite's server is the run's)
export VOLARION_TEST_RUN=${VOLARION_TEST_RUN:-$PPID}
QT_QPA_PLATFORM=xcb "$@"
