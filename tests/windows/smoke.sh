#!/bin/bash
# The zipped Windows program, started as a user starts it: unpacked into a folder with a
# Japanese name, run there on the sample pipe.mdb beside it. It is driven by keys through the
# X server that wine draws on (always on top on and off; each page: the size, two steps on, the
# whole table through the table window), and what it does and copies must be what the Linux
# program does and copies for the same keys.
# Then its place must be in the registry, where Windows programs of its kind keep it.
#   smoke.sh ZIP HOST_BUILD   (under with-wine.sh; HOST_BUILD has the Linux bin/pipe-handbook)
set -euo pipefail
zip=$1
host=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/配管 ハンドブック"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
program_dir=$(ls -d "$folder"/pipe-handbook-*-win64)

clip() { xclip -o -selection clipboard 2>/dev/null | tr -d '\r'; echo; }
keys() { xdotool key --clearmodifiers --delay 120 "$@"; sleep 0.8; }
# The first visible window whose title matches, once there is one; nothing after 30 s.
find_window() {
  local found=""
  for _ in $(seq 150); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [ -n "$found" ] && break
    sleep 0.2
  done
  echo "$found"
}

# Drives the program that "$@" starts and writes what it copied to standard output.
drive() {
  "$@" >"$work/program.log" 2>&1 &
  local pid=$! window table
  window=$(find_window 'Tesmilo')
  [ -n "$window" ] || { echo "no window" >&2; cat "$work/program.log" >&2; kill $pid; return 1; }
  sleep 3 # the tables arrive from the reader child
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # Always on top, as the window manager sees it.
  for key in F4 F5; do
    keys "$key"
    echo "$key: $(xprop -id "$window" _NET_WM_STATE | grep -c _NET_WM_STATE_ABOVE) above"
  done
  for page in 1 2 3 4; do
    echo "== page $page"
    keys ctrl+c; clip
    keys Next Next ctrl+c; clip
    keys shift+Next ctrl+shift+c; clip
    keys ctrl+t
    table=$(find_window '一覧表')
    [ -n "$table" ] || { echo "no table window" >&2; kill $pid; return 1; }
    xdotool windowactivate --sync "$table" 2>/dev/null || true
    keys ctrl+a ctrl+c; clip
    keys Escape
    for _ in $(seq 50); do xdotool search --onlyvisible --name '一覧表' >/dev/null 2>&1 || break; sleep 0.2; done
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    keys Right
  done
  # Closed through its frame, as a user closes it: that stores its place.
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  keys alt+F4
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}

# The Linux program on a copy of the same file, as the reference.
mkdir "$work/linux"
cp "$program_dir/pipe.mdb" "$work/linux/"
(cd "$work/linux" && export HOME="$work/linux" QT_QPA_PLATFORM=xcb && drive "$host/bin/pipe-handbook") >"$work/linux.txt"
(cd "$program_dir" && drive wine ./pipe-handbook.exe) >"$work/windows.txt"

grep -q '60.5' "$work/linux.txt" && grep -q 'F4: 1 above' "$work/linux.txt" && grep -q 'F5: 0 above' "$work/linux.txt" ||
  { echo "the Linux reference did not copy pipe values or stay on top:" >&2; cat "$work/linux.txt" >&2; exit 1; }
if ! diff -u "$work/linux.txt" "$work/windows.txt"; then
  echo "FAIL: the Windows program copied other values than the Linux program" >&2
  exit 1
fi
echo "the four pages copied alike: $(wc -l <"$work/windows.txt") lines, beginning"
head -n 4 "$work/windows.txt"

# Where it stood when it was closed, under the current user.
reg=$(wine reg query 'HKCU\Software\VB and VBA Program Settings\Pipe\Form1_StrtUp' 2>/dev/null | tr -d '\r')
echo "$reg" | grep -q 'X1' && echo "$reg" | grep -q 'Y1' || { echo "FAIL: no X1/Y1 in the registry:" >&2; echo "$reg" >&2; exit 1; }
echo "the place is in the registry:"
echo "$reg" | grep -E 'X1|Y1'
