#!/bin/sh
# Runs a test once more as the unprivileged user nobody: permissions do not bind root, so the
# cases of a file that may not be read, or a folder that may not be written, skip in a root run.
# Exits 77 (skipped) where the run is not root (the test's own run meets those cases) or where
# nobody cannot reach the build folder.
[ "$(id -u)" = 0 ] || { echo "not root: the test's own run covers this"; exit 77; }
command -v setpriv >/dev/null 2>&1 || { echo "setpriv not installed"; exit 77; }
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
as_nobody test -x "$1" || { echo "nobody cannot run $1: the build folder is closed to others"; exit 77; }
dir=$(mktemp -d)
chown 65534:65534 "$dir"
trap 'rm -rf "$dir"' EXIT
as_nobody env HOME="$dir" TMPDIR="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/.config" "$@"
