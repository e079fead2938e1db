#!/bin/sh
# Builds the Debian package twice from one commit, in two fresh clones at different paths
# with different umasks, and checks that the two .deb files are byte for byte the same.
# Two full builds take a while, so this is not part of the test suite.
#
#   packaging/check-reproducible.sh [COMMIT] [WORK_DIR]
#     COMMIT     what to build (default HEAD; uncommitted changes are not included)
#     WORK_DIR   where to put the clones (default: a new folder under /tmp, removed after
#                a success and kept after a failure for a closer look, e.g. with diffoscope)
#   JOBS=N sets the build's parallelism (default 2).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/pipe-repro.XXXXXX")}
jobs=${JOBS:-2}

# build <source folder> <umask>: clone, configure, build and package; prints the .deb's path.
build() {
    src=$1
    mkdir -p "$(dirname "$src")"
    git clone --quiet --no-checkout "$repo" "$src"
    git -C "$src" checkout --quiet --detach "$commit"
    (
        umask "$2"
        cd "$src"
        cmake -S . -B build-repro -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
              -DBUILD_TESTING=OFF > configure.log 2>&1
        cmake --build build-repro -j"$jobs" > build.log 2>&1
        cd build-repro && cpack -B "$src/out" > "$src/cpack.log" 2>&1
    ) || { echo "FAIL: the build in $src failed; see its *.log files" >&2; exit 1; }
    find "$src/out" -maxdepth 1 -name '*.deb'
}

echo "== commit $commit"
echo "== work folder $work"
start=$(date +%s)
deb_a=$(build "$work/first/pipe-handbook" 022)
deb_b=$(build "$work/second build/elsewhere/src" 002)
echo "== built twice in $(($(date +%s) - start)) s"
sha256sum "$deb_a" "$deb_b" | sed "s|$work/||"

if cmp -s "$deb_a" "$deb_b"; then
    echo "reproducible: the two packages are identical ($(basename "$deb_a"), $(wc -c < "$deb_a") bytes)"
    [ -n "${2:-}" ] || rm -rf "$work"
    exit 0
fi

echo "FAIL: the two packages differ" >&2
for side in a b; do
    eval deb=\$deb_$side
    mkdir -p "$work/unpacked-$side"
    dpkg-deb -R "$deb" "$work/unpacked-$side"
done
diff -r "$work/unpacked-a" "$work/unpacked-b" >&2 || :
command -v diffoscope > /dev/null \
    && echo "for details: diffoscope '$deb_a' '$deb_b'" >&2
exit 1
