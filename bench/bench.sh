#!/usr/bin/env bash
# Prints the figures the project is held to; asserts nothing.
#   1. a clean build of the crate (`cargo build -j2`, empty target dir);
#   2. the core's speed and memory per token (`core_bench`, Google
#      Benchmark): parsing and each derive over the corpus of real-world
#      definitions (when it is present beside the project) and over
#      synthetic items of 10 to 10^6 tokens;
#   3. with --anchors, macro expansion in the compiler against the anchor
#      derives, in wall time (bench/bench_anchors.sh) and in instructions
#      (bench/bench_instructions.sh).
# Usage: bench/bench.sh [RUNS] [--anchors]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}

echo "== clean build of the crate, cargo build -j2 ($runs runs)"
for _ in $(seq "$runs"); do
  target=$(mktemp -d)
  start=$(date +%s.%N)
  cargo build -j2 --quiet --target-dir "$target"
  end=$(date +%s.%N)
  rm -rf "$target"
  printf '  %.2f s\n' "$(echo "$end - $start" | bc)"
done

echo "== the core per token (core_bench, release build)"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DWIPELET_BENCH=ON >/dev/null
cmake --build build-bench --target core_bench --parallel >/dev/null
build-bench/core_bench --benchmark_min_time=0.2

if [ "${2:-}" = --anchors ]; then
  bench/bench_anchors.sh --rounds "$runs"
  if command -v valgrind >/dev/null; then
    bench/bench_instructions.sh
  else
    echo "== instructions per derive: skipped, no valgrind"
  fi
fi
