#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless.
#   tools/test.sh             the normal build
#   tools/test.sh --sanitize  once more under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" --test
build="$root/build-test"
# Configured for /usr as a distribution package is, so that lintian judges the .deb.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr)
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-asan"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DPIPE_SANITIZE=ON -DCMAKE_INSTALL_PREFIX=/usr)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S "$root" -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
# Two builds of the committed tree give the same .deb: two whole builds, too long for a test,
# and once is enough, so not in the sanitizer run.
if [ "${1:-}" != "--sanitize" ]; then
  JOBS="$(nproc)" sh "$root/packaging/check-reproducible.sh"
fi
