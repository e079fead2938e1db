#!/usr/bin/env bash
# Runs one fuzz target for a given time, in a forked worker so that a hang or a crash inside
# libmdb (which the program contains in its reader process) does not end the campaign.
#   fuzz/run.sh fuzz_mdb 1200      twenty minutes on the database reader
#   fuzz/run.sh fuzz_csv 300       five minutes on the CSV reader of pipe-db
# Environment: PIPE_FUZZ_BUILD (default build-fuzz), PIPE_FUZZ_JOBS (default 1 worker).
# The working corpus and every crash, timeout or out-of-memory input go to fuzz/corpus-work/,
# which is not committed; move the inputs worth keeping to fuzz/regressions/.
set -euo pipefail
target=${1:?usage: fuzz/run.sh fuzz_mdb|fuzz_csv|fuzz_frames SECONDS}
seconds=${2:?usage: fuzz/run.sh fuzz_mdb|fuzz_csv|fuzz_frames SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PIPE_FUZZ_BUILD:-$root/build-fuzz}
jobs=${PIPE_FUZZ_JOBS:-1}
case $target in
  fuzz_mdb) kind=mdb ;;
  fuzz_csv) kind=csv ;;
  fuzz_frames) kind=frames ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$jobs" --target "$target" make_seeds >/dev/null

work=$root/fuzz/corpus-work
corpus=$work/$target
artifacts=$work/artifacts-$target
seeds=$work/seeds
mkdir -p "$corpus" "$artifacts"
"$build/make_seeds" "$seeds"
mkdir -p "$seeds/$kind" # no generated seeds for frames: the kept inputs are the seeds
# The seeds: our writer's files, the regressions kept so far, and for the database real Access
# files (never committed) and for CSV the tables the sample database is built from.
extra=()
# Regressions seed the search too, except those libmdb hangs or faults on: every worker would
# first spend its time limit on them.
if [ -d "$root/fuzz/regressions/$kind" ]; then
  find "$root/fuzz/regressions/$kind" -maxdepth 1 -type f ! -name 'hang-*' ! -name 'crash-*' ! -name '*.md' \
      -exec cp {} "$seeds/$kind/" \;
fi
if [ $kind = mdb ] && [ -d "$root/../shared/real-mdb" ]; then
  extra+=("$root/../shared/real-mdb")
fi
[ $kind = csv ] && extra+=("$root/data/jis")

# libmdb prints a warning for every odd page it meets: -close_fd_mask=3 silences the target,
# while libFuzzer and the sanitizer reports keep their own output.
# -timeout=5: libmdb can loop in mdb_read_catalog on damaged Jet 3 files (the reader process
# has the same limit). -rss_limit_mb=2048: the same loop grows memory without end.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
log=$work/$target.log
echo "fuzzing $target for $seconds s; log: $log; findings: $artifacts" >&2
"$build/$target" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=2048 -close_fd_mask=3 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$seeds/$kind" "${extra[@]}" 2>&1 | tee "$log" | grep -E --line-buffered '^#[0-9]+:|^INFO: (fuzzed|exiting)|ERROR' >&2 || true
echo "findings:" >&2
ls "$artifacts" >&2 || true
