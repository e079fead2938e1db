#!/usr/bin/env bash
# Cross-builds Qt 6.4.2 (qtbase, shared, release) for x86_64-w64-mingw32 from Debian's own
# source package, with Debian's Qt as the host tools, into "$1" (a cache folder outside the
# clone). Run by build.sh only when that folder does not hold a finished build.
set -euo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pipe-qt-win.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The source package's .dsc may be missing from the mirror while its tarballs are there:
# take whatever arrives and unpack the upstream tarball ourselves.
apt-get source --download-only qt6-base/bookworm >apt-source.log 2>&1 || true
tarball=$(ls qt6-base_6.4.2*.orig.tar.xz 2>/dev/null | head -n1)
[ -n "$tarball" ] || { cat apt-source.log >&2; echo "qt6-base 6.4.2 source not available" >&2; exit 1; }
tar xf "$tarball"
src=$(ls -d qtbase-everywhere-src-6.4.2)
mkdir build && cd build
# Printing is for the table window; Direct2D stays on because Qt 6.4 builds qwindows'
# DirectWrite font database only with it; the +dfsg source has no wintab, hence no tablet events.
"../$src/configure" -prefix "$prefix" -release -shared -xplatform win32-g++ -qt-host-path /usr \
  -nomake tests -nomake examples -no-opengl -no-dbus -no-feature-sql -no-feature-network \
  -no-feature-concurrent -no-feature-xml -no-feature-vulkan -no-feature-tabletevent \
  -no-feature-jpeg -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1 \
  || { tail -40 configure.log >&2; exit 1; }
ninja -j"${PIPE_JOBS:-2}" >ninja.log 2>&1 || { tail -60 ninja.log >&2; exit 1; }
ninja install >/dev/null
