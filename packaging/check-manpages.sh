#!/bin/sh
# Formats each manual page as man does for a reader and fails on any warning that groff or
# man prints (unknown macros, lines that cannot be broken, bad escapes, ...).
#
#   check-manpages.sh PAGE...
set -u

failures=0
for page in "$@"; do
    # Width and character set as lintian formats pages.
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
        echo "FAIL: $page (status $status)" >&2
        [ -z "$warnings" ] || printf '%s\n' "$warnings" >&2
        failures=$((failures + 1))
    else
        echo "ok: $page"
    fi
done
[ $# -gt 0 ] || { echo "FAIL: no manual pages given" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
