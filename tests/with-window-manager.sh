#!/bin/sh
# Runs a test on a display of its own with a real window manager: a fresh Xvfb screen with
# openbox on it. Exits 77 (skipped) where either is not installed.
set -u
command -v Xvfb >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1 || { echo "Xvfb or openbox not installed"; exit 77; }
dir=$(mktemp -d)
trap 'kill $wm $server 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || { cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$dir/display")" QT_QPA_PLATFORM=xcb
HOME="$dir" openbox --sm-disable >"$dir/wm.log" 2>&1 &
wm=$!
"$@"
