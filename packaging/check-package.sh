#!/bin/sh
# Installs the program into a scratch root, either by `cmake --install` with DESTDIR or by
# building the Debian package with cpack and unpacking it with `dpkg -x`, and checks what
# lands there:
# the expected files, the desktop entry and metainfo (with their validators), the icons,
# the reader path compiled into the program, and the launcher in the installed layout.
#
#   check-package.sh install|deb <build dir> <scratch dir> <app id> [options]
#     --exec PATH        an installed program (full path as installed, without DESTDIR)
#     --file PATH        an installed file
#     --reader PATH      the reader child, which the program must name by this path
#     --program PATH     the program itself
#     --launcher PATH    the launcher, which must start the program in the data folder
#     --desktop PATH     the desktop entry
#     --metainfo PATH    the AppStream metainfo
#     --icon-dir DIR     the hicolor theme folder
#     --icon-size N      a PNG rendering that must be there (repeated)
#     --sample PATH      the bundled sample database
#     --csv-dir DIR      folder (searched recursively) that must hold the CSV sources
#     --csv NAME         the file name of one of them (repeated)
#     --depends NAME     a package that the .deb must depend on (repeated)
#     --package NAME     the .deb's package name
#     --version V        the .deb's version
#   In deb mode the .deb is left in <scratch dir>/out.
set -u

mode=$1
build=$2
scratch=$3
app_id=$4
shift 4

execs=""
files=""
reader=""
program=""
launcher=""
desktop=""
metainfo=""
icon_dir=""
icon_sizes=""
sample=""
csv_dir=""
csvs=""
depends=""
package=""
version=""
nl='
'
while [ $# -gt 0 ]; do
    case $1 in
        --exec) execs="$execs$2$nl" ;;
        --file) files="$files$2$nl" ;;
        --reader) reader=$2; execs="$execs$2$nl" ;;
        --program) program=$2; execs="$execs$2$nl" ;;
        --launcher) launcher=$2; execs="$execs$2$nl" ;;
        --desktop) desktop=$2; files="$files$2$nl" ;;
        --metainfo) metainfo=$2; files="$files$2$nl" ;;
        --icon-dir) icon_dir=$2 ;;
        --icon-size) icon_sizes="$icon_sizes $2" ;;
        --sample) sample=$2; files="$files$2$nl" ;;
        --csv-dir) csv_dir=$2 ;;
        --csv) csvs="$csvs$2$nl" ;;
        --depends) depends="$depends $2" ;;
        --package) package=$2 ;;
        --version) version=$2 ;;
        *) echo "check-package.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root

# --- Put the files into the scratch root -------------------------------------------------

case $mode in
    install)
        echo "== DESTDIR=$root cmake --install $build"
        DESTDIR=$root cmake --install "$build" > "$scratch/install.log" 2>&1 \
            || { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
        ;;
    deb)
        echo "== cpack"
        (cd "$build" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/out") \
            > "$scratch/cpack.log" 2>&1 \
            || { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack failed" >&2; exit 1; }
        debs=$(find "$scratch/out" -maxdepth 1 -name '*.deb')
        if [ "$(printf '%s\n' "$debs" | grep -c .)" -ne 1 ]; then
            echo "FAIL: expected one .deb, found: $debs" >&2
            exit 1
        fi
        deb=$debs
        echo "== $(basename "$deb")"
        dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends Section
        [ "$(dpkg-deb --field "$deb" Package)" = "$package" ] \
            || fail "package name is not $package"
        [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] \
            || fail "package version is not $version"
        deps=$(dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/[[:space:]]//g')
        for d in $depends; do
            printf '%s\n' "$deps" | grep -qx "$d" || fail "Depends lacks $d"
        done
        # Every dependency must be a real package name: a program that builds and runs
        # here has all of them installed.
        for d in $deps; do
            dpkg-query -W -f='${Status}' "$d" 2>/dev/null | grep -q 'install ok installed' \
                || fail "Depends names $d, which is not an installed package here"
        done
        echo "== dpkg-deb --contents"
        dpkg-deb --contents "$deb" | awk '{ print $1, $6, $7, $8 }'
        dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x failed" >&2; exit 1; }
        ;;
    *)
        echo "check-package.sh: mode must be install or deb" >&2
        exit 2
        ;;
esac

# --- Files -------------------------------------------------------------------------------

printf '%s' "$execs" | while IFS= read -r f; do
    [ -f "$root$f" ] && [ -x "$root$f" ] || echo "$f"
done > "$scratch/missing-execs"
while IFS= read -r f; do fail "no executable $f"; done < "$scratch/missing-execs"

printf '%s' "$files" | while IFS= read -r f; do
    [ -s "$root$f" ] || echo "$f"
done > "$scratch/missing-files"
while IFS= read -r f; do fail "no file $f (or empty)"; done < "$scratch/missing-files"

if [ -n "$csv_dir" ]; then
    printf '%s' "$csvs" | while IFS= read -r f; do
        [ -n "$(find "$root$csv_dir" -type f -name "$f" 2>/dev/null)" ] || echo "$f"
    done > "$scratch/missing-csvs"
    while IFS= read -r f; do fail "no $f under $csv_dir"; done < "$scratch/missing-csvs"
fi

# Everything is a file or folder of the package's own, not a link out of it.
find "$root" -type l > "$scratch/links"
while IFS= read -r f; do fail "symbolic link ${f#"$root"} -> $(readlink "$f")"; done < "$scratch/links"

# --- Desktop entry and metainfo ----------------------------------------------------------

if [ -s "$root$desktop" ]; then
    echo "== desktop-file-validate $desktop"
    # Hints and warnings leave its exit status at 0: any output at all is a finding.
    out=$(desktop-file-validate "$root$desktop" 2>&1) || fail "desktop-file-validate"
    [ -z "$out" ] || fail "desktop-file-validate reports: $out"
    [ "$(basename "$desktop")" = "$app_id.desktop" ] || fail "desktop file is not named $app_id.desktop"
    icon=$(sed -n 's/^Icon=//p' "$root$desktop")
    [ "$icon" = "$app_id" ] || fail "desktop Icon=$icon, expected $app_id"
    exec_prog=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root$desktop")
    [ -n "$launcher" ] && [ "$exec_prog" = "$(basename "$launcher")" ] \
        || fail "desktop Exec=$exec_prog does not start the launcher"
    [ -x "$root$(dirname "$program")/$exec_prog" ] \
        || fail "desktop Exec=$exec_prog is not installed beside the program"
fi

if [ -s "$root$metainfo" ]; then
    echo "== appstreamcli validate --pedantic --no-net $metainfo"
    appstreamcli validate --pedantic --no-net --no-color "$root$metainfo" > "$scratch/appstream.log" 2>&1 \
        || fail "appstreamcli validate"
    cat "$scratch/appstream.log"
    # Pedantic notes (P:) are allowed, warnings (W:) and errors (E:) are not.
    ! grep -q '^[EW]: ' "$scratch/appstream.log" || fail "appstreamcli validate reports warnings"
    [ "$(basename "$metainfo")" = "$app_id.metainfo.xml" ] \
        || fail "metainfo is not named $app_id.metainfo.xml"
    grep -q "<id>$app_id</id>" "$root$metainfo" || fail "metainfo id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$root$metainfo" \
        || fail "metainfo does not launch $app_id.desktop"
fi

# --- Icons -------------------------------------------------------------------------------

png_size() {
    # width and height from the IHDR chunk, after the 8-byte signature and chunk header
    od -An -v -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}
if [ -n "$icon_dir" ]; then
    svg=$root$icon_dir/scalable/apps/$app_id.svg
    grep -q '<svg' "$svg" 2>/dev/null || fail "no scalable icon $icon_dir/scalable/apps/$app_id.svg"
    for n in $icon_sizes; do
        png=$root$icon_dir/${n}x$n/apps/$app_id.png
        if [ ! -f "$png" ]; then
            fail "no icon $icon_dir/${n}x$n/apps/$app_id.png"
        elif [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" != 89504e470d0a1a0a ]; then
            fail "${n}x$n icon is not a PNG"
        elif [ "$(png_size "$png")" != "$n $n" ]; then
            fail "${n}x$n icon is $(png_size "$png") pixels"
        fi
    done
fi

# --- The program names its reader by the installed path ----------------------------------

if [ -n "$reader" ] && [ -f "$root$program" ]; then
    # Qt string literals are UTF-16, others 8-bit: look for either.
    { strings -a -el "$root$program"; strings -a "$root$program"; } | grep -q -x -F "$reader" \
        || fail "the program does not look for its reader at $reader, where it is installed"
fi

# --- The launcher in the installed layout --------------------------------------------------

# The program is swapped for a stand-in (in the scratch root only) that records where it
# was started; the launcher must start it in the data folder with the sample copied there.
if [ -n "$launcher" ] && [ -x "$root$launcher" ] && [ -f "$root$program" ]; then
    mv "$root$program" "$root$program.real"
    cat > "$root$program" <<'EOF'
#!/bin/sh
pwd > "$PIPE_TEST_LOG"
EOF
    chmod +x "$root$program"
    home=$scratch/home
    mkdir -p "$home"
    if [ "$(dirname "$program")" != "$(dirname "$launcher")" ]; then
        fail "the launcher is not installed beside the program"
    elif ! env -u XDG_DATA_HOME HOME="$home" PIPE_TEST_LOG="$scratch/started" "$root$launcher"; then
        fail "installed launcher failed"
    else
        [ "$(cat "$scratch/started" 2>/dev/null)" = "$home/.local/share/pipe-handbook" ] \
            || fail "installed launcher did not start the program in the data folder"
        if [ -n "$sample" ]; then
            cmp -s "$root$sample" "$home/.local/share/pipe-handbook/pipe.mdb" \
                || fail "installed launcher did not copy the bundled sample $sample"
        else
            echo "(no sample database is installed: the copy was not checked)"
        fi
    fi
    mv "$root$program.real" "$root$program"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "$mode: all checks passed"
