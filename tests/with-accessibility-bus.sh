#!/bin/sh
# Runs a test on a display of its own with a session bus, the accessibility bus and a window
# manager: what a screen reader's desktop has, without the screen reader. Exits 77 (skipped)
# where one of them is not installed.
set -u
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb openbox dbus-launch; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not installed"; exit 77; }
done
[ -x "$launcher" ] || { echo "at-spi2-core not installed"; exit 77; }
dir=$(mktemp -d)
chmod 700 "$dir"
trap 'kill ${wm:-} ${bus:-} ${server:-} 2>/dev/null; [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
export HOME="$dir" XDG_RUNTIME_DIR="$dir" QT_QPA_PLATFORM=xcb

# A fresh screen with openbox managing it; false when either did not come up (a display number
# that another server on the machine took at the same moment).
start_display() {
  rm -f "$dir/display" "$dir/wm-ready"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  server=$!
  for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
  [ -s "$dir/display" ] || return 1
  export DISPLAY=":$(cat "$dir/display")"
  # A window mapped before the window manager runs would never get the focus.
  openbox --sm-disable --startup "touch $dir/wm-ready" >"$dir/wm.log" 2>&1 &
  wm=$!
  for _ in $(seq 200); do [ -e "$dir/wm-ready" ] && return 0; sleep 0.05; done
  return 1
}

tries=0
until start_display; do
  kill ${wm:-} $server 2>/dev/null
  wait 2>/dev/null
  tries=$((tries + 1))
  [ $tries -lt 3 ] || { cat "$dir/xvfb.log" "$dir/wm.log"; exit 1; }
done
eval "$(dbus-launch --sh-syntax)"
"$launcher" --launch-immediately >"$dir/bus.log" 2>&1 &
bus=$!
"$@"
