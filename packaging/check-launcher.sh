#!/bin/sh
# Checks pipe-handbook-launcher: which folder it starts the program in, and that it puts
# the sample pipe.mdb into the user's data folder only while that holds none.
#
#   check-launcher.sh <configured launcher> <sample dir relative to bin> <scratch dir>
set -u

launcher=$1
rel_data=$2
scratch=$3

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$scratch"
# A space in every path catches missing quotes.
base="$scratch/with space"
prefix="$base/prefix"
mkdir -p "$prefix/bin" "$prefix/bin/$rel_data"
# The launcher falls back to the installed sample's full path; point that nowhere, so
# that a copy installed on this machine cannot stand in for the one beside the launcher.
sed 's|"/[^"]*/pipe.mdb"; do|"/nonexistent/pipe.mdb"; do|' "$launcher" > "$prefix/bin/pipe-handbook-launcher"
grep -q '"/nonexistent/pipe.mdb"; do' "$prefix/bin/pipe-handbook-launcher" \
    || { echo "FAIL: the launcher's fallback sample path was not found" >&2; exit 1; }
chmod +x "$prefix/bin/pipe-handbook-launcher"
sample="$prefix/bin/$rel_data/pipe.mdb"
printf 'sample database\n' > "$sample"
chmod 0444 "$sample"

# The program stand-in records where it was started.
cat > "$prefix/bin/pipe-handbook" <<'EOF'
#!/bin/sh
pwd > "$PIPE_TEST_LOG"
printf '%s\n' "$#" >> "$PIPE_TEST_LOG"
EOF
chmod +x "$prefix/bin/pipe-handbook"

log="$base/started"
# run <home> <xdg_data_home or "-" for unset> [launcher args...]
run() {
    home=$1
    xdg=$2
    shift 2
    rm -f "$log"
    mkdir -p "$home"
    if [ "$xdg" = - ]; then
        env -u XDG_DATA_HOME HOME="$home" PIPE_TEST_LOG="$log" \
            "$prefix/bin/pipe-handbook-launcher" "$@"
    else
        env HOME="$home" XDG_DATA_HOME="$xdg" PIPE_TEST_LOG="$log" \
            "$prefix/bin/pipe-handbook-launcher" "$@"
    fi
}
started_in() {
    [ -f "$log" ] && [ "$(sed -n 1p "$log")" = "$1" ] && [ "$(sed -n 2p "$log")" = 0 ]
}

# A first start: the folder is made and gets a writable copy of the sample.
home="$base/home1"
folder="$home/.local/share/pipe-handbook"
run "$home" - || fail "first start: launcher failed"
started_in "$folder" || fail "first start: program not started in $folder without arguments"
cmp -s "$sample" "$folder/pipe.mdb" || fail "first start: sample not copied"
# (by its mode bits: the test may run as root, who may write anything)
[ -n "$(find "$folder/pipe.mdb" -perm -u=w)" ] || fail "first start: the copy is not writable by the user"
[ "$(ls -A "$folder")" = pipe.mdb ] || fail "first start: stray files left: $(ls -A "$folder")"

# The user's own file is kept, at the next start as at any other.
printf 'my own database\n' > "$folder/pipe.mdb"
run "$home" - || fail "own file: launcher failed"
[ "$(cat "$folder/pipe.mdb")" = "my own database" ] || fail "own file: overwritten"
started_in "$folder" || fail "own file: program not started in the data folder"

# A symbolic link to a file that is not there (an unmounted drive) is left alone.
home="$base/home2"
folder="$home/.local/share/pipe-handbook"
mkdir -p "$folder"
ln -s "$base/unmounted/pipe.mdb" "$folder/pipe.mdb"
run "$home" - || fail "dangling link: launcher failed"
[ -L "$folder/pipe.mdb" ] && [ ! -e "$base/unmounted/pipe.mdb" ] \
    || fail "dangling link: the sample was written through the link"
started_in "$folder" || fail "dangling link: program not started in the data folder"

# XDG_DATA_HOME is used when absolute, and ignored when relative or empty.
home="$base/home3"
run "$home" "$base/xdg" || fail "absolute XDG_DATA_HOME: launcher failed"
started_in "$base/xdg/pipe-handbook" || fail "absolute XDG_DATA_HOME not used"
cmp -s "$sample" "$base/xdg/pipe-handbook/pipe.mdb" || fail "absolute XDG_DATA_HOME: no sample"
for xdg in relative/data ""; do
    home="$base/home4"
    rm -rf "$home"
    (cd "$base" && run "$home" "$xdg") || fail "XDG_DATA_HOME='$xdg': launcher failed"
    started_in "$home/.local/share/pipe-handbook" || fail "XDG_DATA_HOME='$xdg' was not ignored"
    [ ! -e "$base/relative" ] || fail "XDG_DATA_HOME='$xdg': folder made relative to the working directory"
done

# A folder given on the command line is used as it is: nothing is copied into it.
home="$base/home5"
chosen="$base/chosen folder"
mkdir -p "$chosen"
run "$home" - "$chosen" || fail "chosen folder: launcher failed"
started_in "$chosen" || fail "chosen folder: program not started there"
[ -z "$(ls -A "$chosen")" ] || fail "chosen folder: files were put into it"
[ ! -e "$home/.local/share/pipe-handbook" ] || fail "chosen folder: the default folder was made"

# A chosen folder that does not exist, or too many arguments: an error, no program.
for args in "$base/missing" "$chosen|$chosen"; do
    old_ifs=$IFS
    IFS='|'
    # shellcheck disable=SC2086
    set -- $args
    IFS=$old_ifs
    if run "$home" - "$@" 2>/dev/null; then
        fail "arguments '$args': launcher succeeded"
    fi
    [ ! -e "$log" ] || fail "arguments '$args': program started"
done

# --help answers without starting the program or making the data folder.
home="$base/home7"
rm -f "$log"
if ! out=$(run "$home" - --help); then
    fail "--help: launcher failed"
fi
case $out in usage:*) ;; *) fail "--help: no usage text: $out" ;; esac
[ ! -e "$log" ] || fail "--help: program started"
[ ! -e "$home/.local/share/pipe-handbook" ] || fail "--help: the data folder was made"

# Without a bundled sample the folder is still made and the program started; it then
# reports the missing database itself.
chmod u+w "$sample"
rm -f "$sample"
home="$base/home6"
folder="$home/.local/share/pipe-handbook"
run "$home" - || fail "no sample: launcher failed"
started_in "$folder" || fail "no sample: program not started in the data folder"
[ ! -e "$folder/pipe.mdb" ] || fail "no sample: a pipe.mdb appeared"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "launcher: all checks passed"
