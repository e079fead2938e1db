#!/bin/bash
# pipe-db.exe under wine against the Linux pipe-db, byte for byte: the CSV it exports from the
# sample (from a folder with a Japanese name that the ANSI code page cannot hold), the messages,
# the Jet 4 and Jet 3 files it builds from the JIS tables, what it says of the damaged Access files
# and CSV files of the regression corpus, and its exit codes. Paths in the messages are compared
# with the folders separated alike (Windows shows '\').
#   pipedb.sh WINDOWS_BIN HOST_BUILD SOURCE   (under with-wine.sh)
set -uo pipefail
win=$1
host=$2
src=$3
linux="$host/bin/pipe-db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
same() { # what, linux file, windows file
  if cmp -s "$2" "$3"; then
    echo "same: $1"
  else
    echo "FAIL: $1 differs"
    diff -u "$2" "$3" | head -20
    failed=1
  fi
}

folder="$work/配管 データ①"
mkdir -p "$folder"
cp "$(dirname "$win")/pipe.mdb" "$folder/"
(cd "$folder" && "$linux" export pipe.mdb -o linux-csv >"$work/l.out" 2>"$work/l.err"; echo "exit $?" >>"$work/l.err")
(cd "$folder" && wine "$win/pipe-db.exe" export pipe.mdb -o windows-csv >"$work/w.out" 2>"$work/w.err"; echo "exit $?" >>"$work/w.err")
if diff -r "$folder/linux-csv" "$folder/windows-csv" >/dev/null && [ -n "$(ls "$folder/linux-csv")" ]; then
  echo "same: export of the sample ($(ls "$folder/linux-csv" | wc -l) CSV files)"
else
  echo "FAIL: the exported CSV differs"; diff -r "$folder/linux-csv" "$folder/windows-csv" | head -20; failed=1
fi
slashes() { sed 's|\\|/|g'; }
sed 's/windows-csv/linux-csv/g' "$work/w.err" | slashes >"$work/w.err2"
same "export messages" "$work/l.err" "$work/w.err2"

for jet in "" --jet3; do
  "$linux" build "$src/data/jis" $jet -o "$work/l$jet.mdb" -q
  wine "$win/pipe-db.exe" build "$src/data/jis" $jet -o "$work/w$jet.mdb" -q
  same "build ${jet:-(Jet 4)}" "$work/l$jet.mdb" "$work/w$jet.mdb"
done

# The messages name the file: each program is given the same relative name from the corpus.
# A read that libmdb never ends is stopped by the time or the memory limit, whichever the
# machine reaches first: both are the one outcome here.
stopped() {
  sed -E 's/読み取れません。(読み取りがメモリーの上限を超えました（ファイルが壊れているか、大きすぎます）|ファイルが壊れています（読み取りが制限時間を超えました）)$/読み取れません。(stopped at a limit)/'
}
(cd "$src/fuzz/regressions" && for f in mdb/*; do
  "$linux" export "$f" -o "$work/x" 2>&1; echo "exit $?"; rm -rf "$work/x"
done) | stopped >"$work/l-bad.txt"
(cd "$src/fuzz/regressions" && for f in mdb/*; do
  wine "$win/pipe-db.exe" export "$f" -o "$work/x" 2>&1; echo "exit $?"; rm -rf "$work/x"
done) | slashes | stopped >"$work/w-bad.txt"
same "export of the damaged Access files ($(ls "$src/fuzz/regressions/mdb" | wc -l))" "$work/l-bad.txt" "$work/w-bad.txt"

# Each CSV of the corpus as the pipe table of a folder of its own.
for f in "$src"/fuzz/regressions/csv/*.csv; do
  d="$work/csv/$(basename "$f" .csv)"
  mkdir -p "$d"
  cp "$f" "$d/パイプ.csv"
done
(cd "$work/csv" && for d in *; do "$linux" check "$d" 2>&1; echo "exit $?"; done) >"$work/l-csv.txt"
(cd "$work/csv" && for d in *; do wine "$win/pipe-db.exe" check "$d" 2>&1; echo "exit $?"; done) | slashes >"$work/w-csv.txt"
same "check of the CSV corpus ($(ls "$work/csv" | wc -l))" "$work/l-csv.txt" "$work/w-csv.txt"
exit $failed
