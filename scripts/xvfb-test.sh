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
"$@"
