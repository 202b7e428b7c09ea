#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan) in a
# build of their own and runs each for a bounded time from seeds made by code.
# Fails when any target reports a crash, a leak, a sanitizer finding, a
# timeout or running out of memory; the input that did it is kept in
# BUILD/fuzz/artifacts/TARGET/ and the log beside it.
#
#   tests/fuzz/run.sh SECONDS [TARGET...]
#
# TARGET is wave-load, profile, windows-path or tree-walk (default: all). Targets run
# side by side, as many at a time as there are processors (QV_FUZZ_JOBS).
# The build folder is build-fuzz (QV_FUZZ_BUILD); the corpus each target grows
# stays in it for the next run.
set -euo pipefail

seconds=${1:?usage: tests/fuzz/run.sh SECONDS [TARGET...]}
shift
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${QV_FUZZ_BUILD:-$top/build-fuzz}
jobs=${QV_FUZZ_JOBS:-$(nproc)}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(wave-load profile windows-path tree-walk)
fi

cmake -S "$top" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzzers -j"$(( jobs < 8 ? jobs : 8 ))"

work=$build/fuzz
rm -rf "$work/seeds" "$work/artifacts" "$work/logs" "$work/tmp"
mkdir -p "$work/seeds" "$work/artifacts" "$work/logs" "$work/tmp"
# Scratch files of the targets on a memory file system where there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/qvfuzz.XXXXXX)
else
  scratch=$work/tmp
fi
trap 'rm -rf "$scratch"' EXIT
"$build/bin/fuzz-seeds" "$work/seeds" "$top/demo/medium/qvsetup.ini"

declare -A maxLength=([wave-load]=65536 [profile]=4096 [windows-path]=1024 [tree-walk]=2048)

# The sanitizer keeps every distinct stack that allocated or freed memory for
# good. Its fast unwinder follows frame pointers, and Qt's own library is
# built without them: a stack that passes through Qt reads whatever that
# register held, so nearly every call records a new stack, and a long run of
# the Qt targets grows by gigabytes and slows down for that alone. The runs
# keep two frames of those stacks, which stay few; a failure is run again
# with whole stacks (replay below).
#
# Freed memory waits in the sanitizer's quarantine (256 MB by default) so that
# a later use of it is caught. The Qt targets free hundreds of small blocks
# per input, in sizes that shift as the inputs grow, and each size class keeps
# the most the quarantine ever held of it mapped, with its shadow: with the
# default their resident memory climbs for as long as they run, where without
# a quarantine it stays flat. A quarantine of 16 MB still holds the frees of
# the last hundred inputs and more, so a use after free within an input is
# caught as before. The Ogg target stays flat with the default and frees far
# more per input, so it keeps it.
declare -A quarantineMb=([wave-load]=256 [profile]=16 [windows-path]=16 [tree-walk]=16)
asan_common=abort_on_error=0:symbolize=1:detect_stack_use_after_return=1
lsan_options=suppressions=$top/tests/fuzz/lsan.supp:print_suppressions=0

run_one() {
  local target=$1
  local corpus=$work/corpus/$target
  mkdir -p "$corpus" "$work/artifacts/$target"
  # Sanitizer findings end the run; leaks are looked for at every input.
  TMPDIR=$scratch \
  LSAN_OPTIONS=$lsan_options \
  ASAN_OPTIONS=detect_leaks=1:malloc_context_size=2:quarantine_size_mb=${quarantineMb[$target]}:$asan_common \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/fuzz-$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
      -max_len="${maxLength[$target]}" -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$target/" "$corpus" "$work/seeds/$target" \
      >"$work/logs/$target.log" 2>&1
}

# Runs each input a failed target left once more, with whole stacks of every
# allocation, into the log beside it.
replay() {
  local target=$1 artifact
  for artifact in "$work/artifacts/$target"/*; do
    [ -f "$artifact" ] || continue
    TMPDIR=$scratch LSAN_OPTIONS=$lsan_options \
    ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:$asan_common \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/bin/fuzz-$target" -runs=1 "$artifact" >"$artifact.log" 2>&1 || true
  done
}

pids=()
names=()
failed=0
wait_oldest() {
  local pid=${pids[0]} name=${names[0]}
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  local log=$work/logs/$name.log
  if wait "$pid" && ! grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log"; then
    echo "fuzz $name: clean ($(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$') inputs in ${seconds}s)"
  else
    failed=1
    replay "$name"
    echo "fuzz $name: FAILED, log $log, inputs (each with the log of a run with whole stacks) in $work/artifacts/$name/"
    grep -E 'ERROR:|runtime error:|check failed|SUMMARY:|Test unit written' "$log" | head -20 | sed 's/^/  /'
  fi
}

for target in "${targets[@]}"; do
  if [ ! -x "$build/bin/fuzz-$target" ]; then
    echo "fuzz: no target $target" >&2
    exit 2
  fi
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait_oldest
  fi
  run_one "$target" &
  pids+=($!)
  names+=("$target")
done
while [ ${#pids[@]} -gt 0 ]; do
  wait_oldest
done
exit $failed
