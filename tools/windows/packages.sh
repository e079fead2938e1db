# The Debian packages that the Windows build and its tests need beyond tools/deps.sh's: MinGW-w64,
# wine, the tools that unpack and build Qt's and mdbtools' sources, and what the smoke test
# drives the program with.
windows_packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64
  ninja-build dpkg-dev xz-utils zip unzip
  autoconf automake libtool gettext pkgconf patch make
  xvfb xauth openbox xdotool xclip x11-utils
)
