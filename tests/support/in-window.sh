#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb) with a window
# manager (openbox): where focus and modal boxes matter, the offscreen
# platform hands focus around without a window system and hides the faults.
# Each run picks a free display, so CTest may run several at once.
set -uo pipefail
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "in-window.sh: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/taven-window.XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display it took to the descriptor it is given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "in-window.sh: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb

# A configuration of its own: a user's openbox settings do not change focus here.
XDG_CONFIG_HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The manager announces itself on the root window once it manages windows;
# without it the tests would run as offscreen ones do, hiding focus faults.
managed=""
for _ in $(seq 300); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    managed=yes
    break
  fi
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$managed" ]; then
  echo "in-window.sh: openbox did not start" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

"$@"
