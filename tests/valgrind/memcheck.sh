#!/usr/bin/env bash
# valgrind memcheck over one start-step-quit run of the program on the sample database, and over
# the reader process reading that database. Passes when memcheck finds no invalid read or write,
# no use of uninitialised values and no definite leak outside what qt.supp names.
#   tests/valgrind/memcheck.sh [BUILD_DIR]      (default: build-rel7, else build)
# The build must hold bin/pipe_memcheck_driver (cmake --build BUILD --target pipe_memcheck_driver
# sample_database). Takes a few minutes: valgrind runs Qt some fifty times slower.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-}
[ -n "$build" ] && build=$(cd "$build" && pwd)
if [ -z "$build" ]; then
  for b in "$root/build-rel7" "$root/build"; do [ -x "$b/bin/pipe_memcheck_driver" ] && { build=$b; break; }; done
fi
[ -n "$build" ] && [ -x "$build/bin/pipe_memcheck_driver" ] || { echo "no pipe_memcheck_driver; build it first" >&2; exit 2; }
[ -f "$build/pipe.mdb" ] || { echo "no $build/pipe.mdb; build the sample_database target" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/pipe.mdb" "$work/pipe.mdb"
mkdir -p "$work/home" && chmod 700 "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_RUNTIME_DIR=$work/home
export QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts
cd "$work"

memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite --errors-for-leak-kinds=definite
          --suppressions="$here/qt.supp" --num-callers=30 --track-origins=no)

status=0
echo "== the program: start, step every navigator, turn every page, close through the frame" >&2
# The reader runs as a child of its own, natively: under valgrind it would overrun the window's
# 5 s reading limit. It is checked by itself below.
"${memcheck[@]}" --log-file="$work/program.log" "$build/bin/pipe_memcheck_driver" || status=$?
grep -E "ERROR SUMMARY|total heap usage|still reachable|definitely lost|indirectly lost|possibly lost|Invalid|uninitialised" "$work/program.log" >&2 || true
[ $status -eq 0 ] || { echo "memcheck failed ($status); log follows" >&2; cat "$work/program.log" >&2; exit 1; }

echo "== the reader: the five tables of the sample database" >&2
"${memcheck[@]}" --log-file="$work/reader.log" "$build/bin/pipe-mdb-reader" "$work/pipe.mdb" \
    パイプ レジューサ エルボ 同径チー 異径チー >/dev/null || status=$?
grep -E "ERROR SUMMARY|total heap usage|still reachable|definitely lost|indirectly lost|possibly lost|Invalid|uninitialised" "$work/reader.log" >&2 || true
[ $status -eq 0 ] || { echo "memcheck failed ($status); log follows" >&2; cat "$work/reader.log" >&2; exit 1; }
cmp -s "$work/pipe.mdb" "$build/pipe.mdb" || { echo "pipe.mdb was changed" >&2; exit 1; }
echo "memcheck: clean" >&2
