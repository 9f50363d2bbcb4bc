#!/usr/bin/env bash
# Prints the figures the project is held to; asserts nothing.
#   1. a clean build of the crate (`cargo build -j2`, empty target dir);
#   2. the core's expansion speed and peak memory over the corpus of
#      real-world definitions (when it is present beside the project).
# Usage: tools/bench.sh [RUNS]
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

corpus=../shared/corpus/dev.jsonl.xz
if [ ! -f "$corpus" ]; then
  echo "== expansion speed: skipped, no corpus at $corpus"
  exit 0
fi
echo "== expansion over the corpus (CLI, release build)"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target wipelet-expand --parallel >/dev/null
defs=$(mktemp)
trap 'rm -f "$defs"' EXIT
xz -dc "$corpus" >"$defs"
count=$(wc -l <"$defs")
for mode in parse on-drop; do
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$defs.time" \
      build-bench/wipelet-expand --batch "$defs" --derive "$mode" >/dev/null
    read -r secs kib <"$defs.time"
    printf '  %-8s %d definitions in %.2f s (%.1f us each), peak %d KiB\n' \
      "$mode" "$count" "$secs" "$(echo "$secs * 1000000 / $count" | bc -l)" "$kib"
  done
done
rm -f "$defs.time"
