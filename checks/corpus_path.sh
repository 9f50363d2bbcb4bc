#!/bin/sh
# Prints where the corpus of real-world definitions is (JSON lines, xz;
# kept outside the repository): $WIPELET_CORPUS when set, else
# ../shared/corpus/dev.jsonl.xz beside the repository. Every reader of the
# corpus (the unit tests and benchmarks through CMake, the scripts) asks here.
# Usage: checks/corpus_path.sh
if [ -n "${WIPELET_CORPUS:-}" ]; then
  printf '%s\n' "$WIPELET_CORPUS"
else
  root=$(cd "$(dirname "$0")/.." && pwd)
  printf '%s\n' "$(dirname "$root")/shared/corpus/dev.jsonl.xz"
fi
