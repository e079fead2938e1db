#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing.
#   tools/deps.sh          what building and running the program need (tools/run.sh)
#   tools/deps.sh --test   that, and everything the test suite uses (tools/test.sh)
set -euo pipefail
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libmdb3 mdbtools-dev libglib2.0-dev libxcb1-dev libseccomp-dev libfontconfig-dev qt6-wayland
  fonts-ipafont-gothic
)
# The suite's checkers (mdbtools' own tools, valgrind, the JIS table checks in Python, the
# desktop, AppStream, manual page and lintian checks), Xvfb, openbox and ImageMagick for tests
# that need a real screen and a window manager, xclip to read the X11 selection back, Weston for
# the window as a native Wayland client, the accessibility bus and its Python bindings for the
# screen-reader test, the other Japanese fonts the pages are checked with, each alone, clang with
# its libFuzzer runtime for the fuzz targets' smoke run, poppler's tools that read back the table
# window's PDF, and git for the two clones of packaging/check-reproducible.sh.
test_packages=(
  mdbtools valgrind python3
  desktop-file-utils appstream man-db lintian
  xvfb xauth imagemagick openbox xclip weston util-linux
  at-spi2-core dbus-x11 python3-pyatspi
  fonts-noto-cjk fonts-vlgothic fonts-takao-gothic fonts-ipaexfont-gothic
  clang libclang-rt-14-dev
  poppler-utils git
)
case "${1:-}" in
  "") packages=("${run_packages[@]}") ;;
  --test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/deps.sh [--test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
