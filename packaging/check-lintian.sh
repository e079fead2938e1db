#!/bin/sh
# Runs lintian, pedantic, on the Debian package and fails on any error or warning; the
# informational, pedantic and experimental notes are shown but allowed.
#
#   check-lintian.sh DEB_DIR PREFIX
#     DEB_DIR   folder that holds the one .deb to check
#     PREFIX    the install prefix the package was built for; only /usr makes a package
#               that lintian can pass, so any other skips the check (exit 77)
set -u

dir=$1
prefix=$2

if [ "$prefix" != /usr ]; then
    echo "SKIP: the package installs under $prefix; configure with -DCMAKE_INSTALL_PREFIX=/usr"
    exit 77
fi
command -v lintian > /dev/null || { echo "FAIL: lintian is not installed (tools/deps.sh --test)" >&2; exit 1; }
debs=$(find "$dir" -maxdepth 1 -name '*.deb')
if [ -z "$debs" ] || [ "$(printf '%s\n' "$debs" | grep -c .)" -ne 1 ]; then
    echo "FAIL: expected one .deb in $dir, found: $debs" >&2
    exit 1
fi

echo "== lintian --pedantic $(basename "$debs")"
# lintian warns on stderr when run as root, as CI does; that is no finding.
out=$(lintian --pedantic --display-info --display-experimental --show-overrides \
          --fail-on none "$debs" 2>&1 | grep -v '^running with root privileges')
[ -z "$out" ] || printf '%s\n' "$out"
if printf '%s\n' "$out" | grep -q '^[EW]: '; then
    echo "FAIL: lintian reports errors or warnings" >&2
    exit 1
fi
echo "lintian: no errors or warnings"
