#!/usr/bin/env bash
# The Windows program, cross-built on Debian 12 with MinGW-w64, and its tests under wine.
#   tools/windows/build.sh          build-win/pipe-handbook-<version>-win64.zip
#   tools/windows/build.sh --test   that, then the Windows tests under wine on a virtual screen
# Qt and libmdb are cross-built once from Debian's source packages into a cache outside the clone
# ($PIPE_WINDOWS_CACHE, else ~/.cache/pipe-handbook-windows), one folder per version and
# build recipe: the first run takes about half an hour for Qt, later ones a few minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tools/windows"
jobs=${PIPE_JOBS:-$(nproc)}
export PIPE_JOBS=$jobs

case "${1:-}" in
  "") run_tests=0 ;;
  --test) run_tests=1 ;;
  *) echo "usage: tools/windows/build.sh [--test]" >&2; exit 2 ;;
esac

# --- what the build needs from Debian --------------------------------------------------------
"$root/tools/deps.sh" $([ $run_tests = 1 ] && echo --test)
# shellcheck source=tools/windows/packages.sh
. "$here/packages.sh"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# Qt's and mdbtools' sources come from Debian's source packages.
sources=/etc/apt/sources.list.d/pipe-handbook-src.sources
if [ ! -f "$sources" ]; then
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm trixie' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    "${sudo_cmd[@]}" tee "$sources" >/dev/null
  apt_updated=0
fi
missing=()
for p in "${windows_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "${apt_updated:-1}" = 0 ]; then
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

# --- Qt and libmdb for Windows, built once ---------------------------------------------------
cache=${PIPE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pipe-handbook-windows}
mkdir -p "$cache"
recipe() { cat "$@" | sha256sum | cut -c1-12; }
cached() { # folder, script, recipe files...
  local prefix=$1 script=$2
  if [ ! -f "$prefix/.complete" ]; then
    echo "Building $(basename "$prefix") (once; kept in $cache)"
    rm -rf "$prefix"
    local started=$SECONDS
    bash "$script" "$prefix"
    touch "$prefix/.complete"
    echo "$(basename "$prefix") took $((SECONDS - started)) s"
  fi
}
qt="$cache/qt-6.4.2-$(recipe "$here/qt.sh" "$here/mingw-w64.cmake")"
cached "$qt" "$here/qt.sh"
mdb="$cache/mdb-1.0.1-$(recipe "$here/mdb.sh" "$here"/iconv/* "$here"/mdbtools-*.patch "$here/mdbcheck.c")"
cached "$mdb" "$here/mdb.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# --- the build machine's own tools: pipe-db for the sample file, svg2picture for the drawings,
# and the Linux program that the Windows one is compared with. The test suite's build serves
# (tools/test.sh makes it, and CI runs that first); it is configured as there when missing.
host="$root/build-test"
[ -f "$host/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build "$host" -j"$jobs" --target pipe-db pipe-handbook pipe-mdb-reader svg2picture

# --- the Windows build ---------------------------------------------------------------------------
# Stripped by the linker: strip would stamp the time into each program's header.
build="$root/build-win"
PKG_CONFIG_LIBDIR="$mdb/lib/pkgconfig" PKG_CONFIG_PATH="" \
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt;$mdb" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DPIPE_HOST_PIPE_DB="$host/bin/pipe-db" -DPIPE_SVG2PICTURE="$host/bin/svg2picture" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s "${launcher[@]}" >/dev/null
PKG_CONFIG_LIBDIR="$mdb/lib/pkgconfig" PKG_CONFIG_PATH="" cmake --build "$build" -j"$jobs"

# The Qt and MinGW libraries and plugins the programs load, into a folder of programs.
runtime_into() {
  mkdir -p "$1/platforms" "$1/styles"
  for m in Core Gui Widgets PrintSupport; do cp "$qt/bin/Qt6$m.dll" "$1/"; done
  cp "$qt/plugins/platforms/qwindows.dll" "$1/platforms/"
  cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$1/styles/"
  local gcc_dir
  gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  cp "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$1/"
}

# --- the zip: programs, the libraries they load, the sample, a README -------------------------
version=$(sed -n 's/^project(PipeHandbook VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="pipe-handbook-$version-win64"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
cp "$build/bin/pipe-handbook.exe" "$build/bin/pipe-mdb-reader.exe" "$build/bin/pipe-db.exe" "$stage/"
runtime_into "$stage"
cp "$build/pipe.mdb" "$stage/"
# Notepad and Explorer read it as it is meant: UTF-8 with a byte order mark, CRLF.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' "$here/README-ja.txt"; } >"$stage/README.txt"
# The same bytes from the same commit: fixed times, a fixed order, no extra fields.
epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage" -exec touch -h -d "@$epoch" {} +
(cd "$build" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$name.zip")
echo "$build/$name.zip: $(du -k "$build/$name.zip" | cut -f1) KiB"

[ $run_tests = 1 ] || exit 0

# --- the tests under wine ----------------------------------------------------------------------
# They run from the build's own folder of programs.
runtime_into "$build/bin"
cp "$qt/bin/Qt6Test.dll" "$build/bin/"
cd "$build"
"$root/tests/windows/with-wine.sh" ctest --output-on-failure -j1 --timeout 300
"$root/tests/windows/with-wine.sh" "$root/tests/windows/pipedb.sh" "$build/bin" "$host" "$root"
"$root/tests/windows/with-wine.sh" "$root/tests/windows/smoke.sh" "$build/$name.zip" "$host"
