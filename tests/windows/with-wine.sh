#!/bin/sh
# Runs a command with wine ready for Windows test programs: a wine prefix of its own, a fresh
# Xvfb screen with openbox, and a wine server started beforehand. A wine server or wine's
# services started from inside a test would inherit the test's output pipe and keep it open
# after the test has ended, so that CTest waits for them as long as they live.
set -u
dir=$(mktemp -d)
export WINEPREFIX="$dir/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs on a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1
  kill "$wm" "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
wm=
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || { cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$dir/display")"
HOME="$dir" openbox --sm-disable >"$dir/wm.log" 2>&1 &
wm=$!
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >"$dir/wineboot.log" 2>&1 || { cat "$dir/wineboot.log"; exit 1; }
# A crash in a test must end it and say so, not wait for someone to close winedbg's dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
"$@"
