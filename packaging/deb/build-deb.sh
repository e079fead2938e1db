#!/bin/sh
# Makes the Debian package from an installed tree, as debhelper would: stripped binaries,
# compressed changelog and large documents, Depends from dpkg-shlibdeps, md5sums, modes and
# times that do not depend on the machine or the moment, files owned by root.
#
#   build-deb.sh STAGE CONTROL DEBIAN DOCDIR EXTRA_DEPENDS OUT.deb
#     STAGE           the installed tree (DESTDIR)
#     CONTROL         the control file, with {Depends} and {Installed-Size} to fill in
#     DEBIAN          the folder of the Debian changelog and the lintian overrides
#     DOCDIR          the package's documentation folder, relative to the root
#     EXTRA_DEPENDS   what dpkg-shlibdeps cannot see (plugins, fonts)
# SOURCE_DATE_EPOCH gives every file's time.
set -eu

stage=$1
control=$2
debian=$3
docdir=$4
extra_depends=$5
out=$6
: "${SOURCE_DATE_EPOCH:?SOURCE_DATE_EPOCH must be set}"
export SOURCE_DATE_EPOCH

package=$(sed -n 's/^Package: //p' "$control")
work=$(mktemp -d "${TMPDIR:-/tmp}/pipe-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps wants a source tree's layout: debian/control and debian/<package>/.
mkdir -p "$work/debian"
: > "$work/debian/control"
root=$work/debian/$package
cp -a "$stage" "$root"
rm -rf "$root/DEBIAN"

is_elf() {
    [ "$(od -An -tx1 -N4 "$1" | tr -d ' \n')" = 7f454c46 ]
}

# --- Documentation ---------------------------------------------------------------------
mkdir -p "$root/$docdir"
gzip -9n -c "$debian/changelog" > "$root/$docdir/changelog.Debian.gz"
# dh_compress's rule: the copyright file stays plain, other documents over 4 kB are gzipped.
find "$root/$docdir" -type f ! -name copyright ! -name '*.gz' -size +4k -exec gzip -9n {} +

mkdir -p "$root/usr/share/lintian/overrides"
cp "$debian/lintian-overrides" "$root/usr/share/lintian/overrides/$package"

# --- Binaries ----------------------------------------------------------------------------
: > "$work/elf"
find "$root" -type f | LC_ALL=C sort | while IFS= read -r f; do
    if is_elf "$f"; then
        strip --remove-section=.comment --remove-section=.note "$f"
        printf '%s\n' "$f" >> "$work/elf"
    fi
done

# --- Modes and times ---------------------------------------------------------------------
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -perm /111 -exec chmod 0755 {} +
find "$root" -type f ! -perm /111 -exec chmod 0644 {} +
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# --- Control files -----------------------------------------------------------------------
mkdir "$root/DEBIAN"
depends=$extra_depends
if [ -s "$work/elf" ]; then
    set --
    while IFS= read -r f; do set -- "$@" "-e$f"; done < "$work/elf"
    shlibs=$(cd "$work" && dpkg-shlibdeps -O "$@" | sed -n 's/^shlibs:Depends=//p')
    [ -n "$shlibs" ] || { echo "build-deb.sh: dpkg-shlibdeps found no libraries" >&2; exit 1; }
    depends="$shlibs${extra_depends:+, $extra_depends}"
fi
# Installed-Size as dpkg-gencontrol counts it: kibibytes per file, rounded up, and one for
# each folder or link.
size=$(find "$root" -mindepth 1 -path "$root/DEBIAN" -prune -o -printf '%y %s\n' \
    | awk '$1 == "f" { n += int(($2 + 1023) / 1024) } $1 != "f" { n += 1 } END { print n + 0 }')

sed -e "s/{Depends}/$depends/" -e "s/{Installed-Size}/$size/" "$control" > "$root/DEBIAN/control"
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -print | LC_ALL=C sort | sed 's|^\./||' \
    | tr '\n' '\0' | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
chmod 0755 "$root/DEBIAN"
touch -h -d "@$SOURCE_DATE_EPOCH" "$root/DEBIAN" "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$(dirname "$out")"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out"
