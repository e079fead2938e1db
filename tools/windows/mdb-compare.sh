#!/usr/bin/env bash
# Compares the Windows libmdb that mdb.sh built into "$1" with Debian's, under wine:
# - mdbcheck's output for each .mdb file given, natively and as mdbcheck.exe, byte for byte;
#   and the first file again by a UTF-16 path through a folder with a Japanese name;
# - an unknown charset name (MDBICONV) makes the Windows build fail to read, not crash;
# - our iconv against glibc's on every one- and two-byte input of the charsets libmdb reads
#   Jet files with (and every UCS-2 code unit).
# Needs wine, MinGW-w64 and mdbtools-dev. Prints one line per check; exits 1 if any differs.
#   mdb-compare.sh PREFIX FILE.mdb...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: mdb-compare.sh PREFIX FILE.mdb..." >&2; exit 2; }
prefix=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
host=x86_64-w64-mingw32
work=$(mktemp -d "${TMPDIR:-/tmp}/pipe-mdb-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=${WINEPREFIX:-$work/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1

gcc -O2 -o "$work/mdbcheck" "$here/mdbcheck.c" $(pkg-config --cflags --libs libmdb glib-2.0)
gcc -O2 -o "$work/iconvcompare" "$here/iconvcompare.c"
# The Windows side takes its iconv from libmdb.a, as the program does.
$host-gcc-posix -O2 -static -o "$work/iconvcompare.exe" "$here/iconvcompare.c" \
  $(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs libmdb)

failed=0
compare() { # label native-output wine-output
  if cmp -s "$2" "$3"; then
    echo "same       $1 ($(wc -c <"$2") bytes)"
  else
    echo "DIFFERENT  $1"
    diff "$2" "$3" | head -6 | sed 's/^/    /'
    failed=1
  fi
}
run() { # output program args...
  local out=$1
  shift
  local status=0
  "$@" >"$out" 2>/dev/null || status=$?
  echo "exit $status" >>"$out"
}

for f in "$@"; do
  run "$work/native.txt" "$work/mdbcheck" "$f"
  run "$work/wine.txt" wine "$prefix/bin/mdbcheck.exe" "$(winepath -w "$f")"
  compare "$f" "$work/native.txt" "$work/wine.txt"
done

japanese="$work/配管データ①"
mkdir "$japanese"
cp "$1" "$japanese/パイプ表.mdb"
run "$work/native.txt" "$work/mdbcheck" "$1"
run "$work/wine.txt" wine "$prefix/bin/mdbcheck.exe" "$(winepath -w "$japanese/パイプ表.mdb")"
compare "$(winepath -w "$japanese/パイプ表.mdb")" "$work/native.txt" "$work/wine.txt"

status=0
MDBICONV=NO-SUCH-CHARSET wine "$prefix/bin/mdbcheck.exe" "$(winepath -w "$1")" >/dev/null 2>&1 || status=$?
if [ $status -eq 1 ]; then
  echo "refused    MDBICONV=NO-SUCH-CHARSET (exit 1)"
else
  echo "FAILED     MDBICONV=NO-SUCH-CHARSET: exit $status, expected 1"
  failed=1
fi

for charset in CP932 WINDOWS-1252 ISO-8859-1 UCS-2LE; do
  "$work/iconvcompare" UTF-8 $charset >"$work/native.txt"
  wine "$work/iconvcompare.exe" UTF-8 $charset >"$work/wine.txt"
  compare "iconv UTF-8 <- $charset, $(wc -l <"$work/native.txt") inputs" "$work/native.txt" "$work/wine.txt"
done
exit $failed
