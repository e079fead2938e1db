#!/usr/bin/env bash
# Cross-builds libmdb (mdbtools 1.0.1) for x86_64-w64-mingw32 as a static library, with our
# iconv over the Windows code-page calls, into "$1" (a cache folder outside the clone):
# include/ (mdbtools.h, mdbfakeglib.h, mdbver.h, iconv.h), lib/libmdb.a, bin/mdbcheck.exe and
# lib/pkgconfig/libmdb.pc, written last: its presence means a finished build. Run by build.sh
# only when that folder does not hold one.
set -euo pipefail

# Debian packages the build needs (build.sh installs them; so does this script when run alone).
MDB_PACKAGES="gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix autoconf automake libtool gettext pkgconf patch make"

[ $# -eq 1 ] || { echo "usage: mdb.sh PREFIX" >&2; exit 2; }
prefix=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
host=x86_64-w64-mingw32
# No .dsc arrives to check the tarball against, so it is checked here.
orig_sha256=750cbf793bf5b7e296fdc359124393a0aef89ee663b7741ba4b1ca2ce30b3b37

missing=()
for p in $MDB_PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pipe-mdb-win.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# Bookworm's mdbtools tarballs are missing from the mirror and trixie's .dsc is too: take
# whatever arrives and unpack the upstream tarball ourselves.
apt-get source --download-only mdbtools/trixie >apt-source.log 2>&1 || true
tarball=mdbtools_1.0.1.orig.tar.gz
[ -f "$tarball" ] || { cat apt-source.log >&2; echo "mdbtools 1.0.1 source not available" >&2; exit 1; }
echo "$orig_sha256  $tarball" | sha256sum -c --quiet - || { echo "unexpected $tarball" >&2; exit 1; }
tar xzf "$tarball"
src=$work/mdbtools-1.0.1
cp "$here/iconv/winiconv.c" "$src/src/libmdb/"
patch -d "$src" -p1 --quiet <"$here/mdbtools-1.0.1-windows.patch"

cd "$src"
autoreconf -fi >"$work/autoreconf.log" 2>&1 || { tail -30 "$work/autoreconf.log" >&2; exit 1; }
# The iconv is our own and only exists once libmdb is built, so configure is told it works.
./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
  --disable-glib --disable-man --with-bash-completion-dir=no \
  CC=$host-gcc-posix CXX=$host-g++-posix CPPFLAGS="-I$here/iconv" CFLAGS="-O2" \
  am_cv_func_iconv=yes am_cv_lib_iconv=no am_cv_func_iconv_works=yes gl_cv_iconv_nonconst=yes \
  >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log" >&2; exit 1; }
grep -q -- '-DHAVE_ICONV=1' src/libmdb/Makefile || { echo "configure did not take iconv" >&2; exit 1; }
make -C src/libmdb -j"${PIPE_JOBS:-2}" >"$work/make.log" 2>&1 || { tail -40 "$work/make.log" >&2; exit 1; }

make -C src/libmdb install >"$work/install.log" 2>&1
make -C include install >>"$work/install.log" 2>&1
install -m 644 include/mdbver.h "$here/iconv/iconv.h" "$prefix/include/"
rm -f "$prefix/lib/libmdb.la"

# Linked through the pkg-config file about to be installed, so a broken install fails here.
mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig"
flags=$(PKG_CONFIG_LIBDIR="$src" pkg-config --cflags --libs libmdb)
$host-gcc-posix -O2 -Wall -Wextra -municode -static -o "$prefix/bin/mdbcheck.exe" "$here/mdbcheck.c" $flags
$host-strip "$prefix/bin/mdbcheck.exe"
install -m 644 "$src/libmdb.pc" "$prefix/lib/pkgconfig/libmdb.pc"
