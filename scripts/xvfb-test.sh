#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (a screen of 1280x1024). Exits 77 (CTest:
# skipped) only when the virtual X server is not installed; every other failure is the command's.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "xvfb-run is not installed: test skipped (scripts/install-deps.sh installs it)"
  exit 77
fi
set -u
# The server picks a free display number itself, so tests running at the same time never share
# or fight over one. Servers starting together may all try the same free number, and the one that
# loses ends without one: it is started again, a few times.
start_server() {
  local fifo
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/brenik-xvfb.XXXXXX")
  mkfifo "$fifo"
  # No auto-repeat (-r): xdotool gives a key's press and its release apart, and a machine whose
  # cores are all busy may hold it between them long enough for the server to type the key again.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -r 3>"$fifo" 2>>"${XVFB_LOG:-/dev/null}" &
  xpid=$!
  # The server writes its display number once it listens: waited for however long a busy machine
  # takes, while the server runs (one that ended, or closed the pipe without a number, gives none).
  exec 4<"$fifo"
  rm -f "$fifo"
  display=""
  while :; do
    read -r -t 1 display <&4 && break
    status=$?
    [ "$status" -gt 128 ] && kill -0 "$xpid" 2>/dev/null || break
  done
  exec 4<&-
  if [ -z "$display" ]; then
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    return 1
  fi
}
for attempt in 1 2 3; do
  start_server && break
done
if [ -z "$display" ]; then
  echo "the virtual X server did not start"
  exit 1
fi
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null' EXIT
export DISPLAY=":$display" NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
unset WAYLAND_DISPLAY
# A user has a window manager: focus, stacking and decorations come from it, as on a desktop.
# openbox is waited for until it owns the screen (it sets _NET_SUPPORTING_WM_CHECK on the root),
# however long that takes, while it runs.
wmpid=""
if command -v openbox >/dev/null 2>&1 && [ -z "${BRENIK_NO_WM:-}" ]; then
  for attempt in 1 2 3; do
    openbox --sm-disable >/dev/null 2>&1 &
    wmpid=$!
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
      kill -0 "$wmpid" 2>/dev/null || break
      sleep 0.05
    done
    kill -0 "$wmpid" 2>/dev/null && break
    # One that ended before it took the screen is started again, a few times.
    wait "$wmpid" 2>/dev/null
    wmpid=""
  done
  if [ -z "$wmpid" ]; then
    echo "the window manager ended before it took the screen"
  else
    trap 'kill "$wmpid" 2>/dev/null; kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null' EXIT
  fi
fi
"$@"
