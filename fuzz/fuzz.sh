#!/usr/bin/env bash
# Builds one fuzz target and runs it for a given time:
#
#   fuzz/fuzz.sh expand|abi SECONDS [LIBFUZZER OPTION...]
#
# With SECONDS 0 it builds both targets and writes the seeds, and runs none.
# expand: Rust source through the lexer, parser, options and both derives
# (fuzz/fuzz_expand.cpp); abi: token buffers through the C entry point
# (fuzz/fuzz_abi.cpp). Builds with clang into build-fuzz/ (or
# $WIPELET_FUZZ_BUILD), writes seeds from the golden files and the corpus of
# real-world definitions into BUILD/seeds/ when missing ($WIPELET_FUZZ_EVERY
# takes every N-th corpus definition, default 1), grows BUILD/corpus/TARGET/
# run after run, and leaves crashing inputs as BUILD/artifacts/TARGET-*.
# Reproduce one with `BUILD/fuzz_TARGET FILE`. Exits non-zero on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ] || { [ "$1" != expand ] && [ "$1" != abi ]; }; then
  echo "usage: fuzz/fuzz.sh expand|abi SECONDS [LIBFUZZER OPTION...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
build=${WIPELET_FUZZ_BUILD:-build-fuzz}
every=${WIPELET_FUZZ_EVERY:-1}
corpus=$(checks/corpus_path.sh)

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DWIPELET_FUZZ=ON >/dev/null
fi
targets=("fuzz_$target")
[ "$seconds" = 0 ] && targets=(fuzz_expand fuzz_abi)
cmake --build "$build" --parallel 4 --target "${targets[@]}" fuzz_seeds >/dev/null

seeds=$build/seeds-every-$every
if [ ! -d "$seeds/$target" ]; then
  rm -rf "$seeds.tmp"
  if [ -f "$corpus" ]; then
    xz -dc "$corpus" | "$build/fuzz_seeds" "$seeds.tmp" src/expand/testdata - "$every"
  else
    echo "fuzz.sh: no corpus at $corpus; seeding from the golden files only"
    "$build/fuzz_seeds" "$seeds.tmp" src/expand/testdata
  fi
  mv "$seeds.tmp" "$seeds"
fi
[ "$seconds" = 0 ] && exit 0
mkdir -p "$build/corpus/$target" "$build/artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
log=$build/fuzz-$target.log
status=0
"$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
  "$@" "$build/corpus/$target" "$seeds/$target" >"$log" 2>&1 || status=$?
execs=$(grep -h '^stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
inputs=$(find "$build/corpus/$target" -type f | wc -l)
echo "fuzz $target: $execs executions in ${seconds}s, $inputs inputs in $build/corpus/$target"
if [ "$status" != 0 ]; then
  grep -E 'ERROR|SUMMARY|fuzz_abi:|Test unit written|^    #[0-9]' "$log" | head -40
  echo "fuzz $target: FAILED (exit $status); log in $log"
  exit 1
fi
