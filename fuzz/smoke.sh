#!/usr/bin/env bash
# Builds the fuzz targets and gives each a short run, as the test suite does: every input kept in
# regressions/ and every seed replayed, then a few seconds of mutation from a fixed seed.
#   fuzz/smoke.sh [BUILD_DIR]       (default build-fuzz; PIPE_FUZZ_SMOKE_SECONDS, default 5)
# fuzz_frames and fuzz_csv run only our code: any finding fails. fuzz_mdb replays strictly, but
# mutates with libmdb's own crashes and hangs set aside, which the reader process contains.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${PIPE_FUZZ_SMOKE_SECONDS:-5}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j2 --target fuzz_mdb fuzz_csv fuzz_frames make_seeds >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_seeds" "$work/seeds" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
common=(-timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=2048 -close_fd_mask=3 -seed=1 -artifact_prefix="$work/")

for target in fuzz_frames fuzz_csv fuzz_mdb; do
  kind=${target#fuzz_}
  inputs=("$root/fuzz/regressions/$kind")
  [ -d "$work/seeds/$kind" ] && inputs+=("$work/seeds/$kind")
  [ "$kind" = csv ] && inputs+=("$root/data/jis")
  # libmdb hangs or faults on these by design; tests/tst_corpus.cpp checks the reader contains them.
  replay=$(mktemp -d -p "$work")
  find "${inputs[@]}" -maxdepth 1 -type f ! -name 'hang-*' ! -name 'crash-*' ! -name '*.md' -exec cp {} "$replay/" \;
  echo "== $target: $(ls "$replay" | wc -l) inputs replayed, then ${seconds}s of mutation" >&2
  "$build/$target" "${common[@]}" -runs=0 "$replay" 2>"$work/$target.log" \
    || { cat "$work/$target.log" >&2; echo "$target: an input kept in the corpus fails" >&2; exit 1; }
  corpus=$(mktemp -d -p "$work")
  if [ "$kind" = mdb ]; then
    "$build/$target" "${common[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" "$corpus" "$replay" >"$work/$target.log" 2>&1 \
      || { tail -40 "$work/$target.log" >&2; echo "$target: the fuzzer did not run" >&2; exit 1; }
  else
    "$build/$target" "${common[@]}" -max_total_time="$seconds" "$corpus" "$replay" >"$work/$target.log" 2>&1 \
      || { tail -60 "$work/$target.log" >&2; echo "$target: finding; input in the log above" >&2; exit 1; }
  fi
  grep -E '^(Done|INFO: fuzzed|#[0-9]+.*DONE)' "$work/$target.log" | tail -1 >&2 || true
done
echo "fuzz smoke run: clean" >&2
