#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (a screen of 1280x1024). Exits 77 (CTest:
# skipped) only when the virtual X server is not installed; every other failure is the command's.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "xvfb-run is not installed: test skipped (scripts/install-deps.sh installs it)"
  exit 77
fi
set -u
# The server picks a free display number itself, so tests running at the same time never share
# or fight over one.
fifo=$(mktemp -u "${TMPDIR:-/tmp}/brenik-xvfb.XXXXXX")
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>"${XVFB_LOG:-/dev/null}" &
xpid=$!
display=""
read -r -t 30 display <"$fifo" || true
rm -f "$fifo"
if [ -z "$display" ]; then
  kill "$xpid" 2>/dev/null
  echo "the virtual X server did not start"
  exit 1
fi
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null' EXIT
export DISPLAY=":$display" NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
unset WAYLAND_DISPLAY
# A user has a window manager: focus, stacking and decorations come from it, as on a desktop.
# openbox is waited for until it owns the screen (it sets _NET_SUPPORTING_WM_CHECK on the root).
wmpid=""
if command -v openbox >/dev/null 2>&1 && [ -z "${BRENIK_NO_WM:-}" ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  wmpid=$!
  for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then break; fi
    sleep 0.05
  done
  trap 'kill "$wmpid" 2>/dev/null; kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null' EXIT
fi
"$@"
