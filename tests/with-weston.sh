#!/bin/sh
# Runs a test as a native Wayland client of a compositor of its own: Weston's headless backend,
# drawing with pixman, in a private mount and network namespace with a private X11 socket folder,
# so that it can neither take nor reach a display that another program on the machine uses.
# Exits 77 (skipped) where Weston or the namespaces are not available (they need root).
set -u
if [ -z "${PIPE_WESTON_NAMESPACE:-}" ]; then
    command -v weston >/dev/null 2>&1 || { echo "weston not installed"; exit 77; }
    unshare --mount --net true 2>/dev/null || { echo "no private mount and network namespace here"; exit 77; }
    PIPE_WESTON_NAMESPACE=1 exec unshare --mount --net "$0" "$@"
fi

mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix || exit 1
dir=$(mktemp -d)
chmod 700 "$dir"
trap 'kill $compositor 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR="$dir"
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --no-config --idle-time=0 \
    --socket=pipe-test --debug --log="$dir/weston.log" &
compositor=$!
for _ in $(seq 200); do [ -S "$dir/pipe-test" ] && break; sleep 0.05; done
[ -S "$dir/pipe-test" ] || { cat "$dir/weston.log"; exit 1; }
export WAYLAND_DISPLAY=pipe-test QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
