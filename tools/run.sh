#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the bundled sample database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)"
# The program reads pipe.mdb from its working directory; the build folder holds the sample.
cd "$root/build"
exec "$root/build/bin/pipe-handbook"
