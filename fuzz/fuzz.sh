#!/usr/bin/env bash
# Builds one fuzz target and runs it for a given time:
#
#   fuzz/fuzz.sh TARGET SECONDS [LIBFUZZER OPTION...]
#
# With SECONDS 0 it builds every target and writes the seeds, and runs none.
# The core's targets: expand, Rust source through the lexer, parser, options
# and both derives (fuzz/fuzz_expand.cpp); abi, token buffers through the C
# entry point (fuzz/fuzz_abi.cpp). The CLI's readers of outside input: scan,
# a source file through the whole-file scan (fuzz/fuzz_scan.cpp); modules, a
# bundle of files as a crate's module tree (fuzz/fuzz_modules.cpp); json, a
# baseline through the JSON reader and `--check` (fuzz/fuzz_json.cpp).
# Builds with clang into build-fuzz/ (or $WIPELET_FUZZ_BUILD), writes a
# target's seeds into BUILD/seeds-every-N/TARGET/ when that folder is
# missing: for the core's targets the golden files and the corpus of
# real-world definitions ($WIPELET_FUZZ_EVERY takes every N-th corpus
# definition, default 1), for the CLI's the CLI's test fixtures (and the
# golden definitions for the scan). Grows BUILD/corpus/TARGET/ run after
# run, and leaves crashing inputs as BUILD/artifacts/TARGET-*. Reproduce one
# with `BUILD/fuzz_TARGET FILE`. Exits non-zero on a finding. Targets may be
# started together on one build folder: one builds at a time, and each
# seed folder is whole before it is seen.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(expand abi scan modules json)
if [ $# -lt 2 ] || [[ " ${all_targets[*]} " != *" $1 "* ]]; then
  echo "usage: fuzz/fuzz.sh expand|abi|scan|modules|json SECONDS [LIBFUZZER OPTION...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
build=${WIPELET_FUZZ_BUILD:-build-fuzz}
every=${WIPELET_FUZZ_EVERY:-1}
corpus=$(checks/corpus_path.sh)

targets=("$target")
[ "$seconds" = 0 ] && targets=("${all_targets[@]}")
mkdir -p "$build"
{
  flock 9
  if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DWIPELET_FUZZ=ON >/dev/null
  fi
  cmake --build "$build" --parallel 4 --target "${targets[@]/#/fuzz_}" fuzz_seeds >/dev/null
} 9>"$build/fuzz-build.lock"

# The CLI's targets start from its test fixtures: each source file, each
# crate of the fixture workspace as one bundle (its root file first, then
# `//# PATH` before each other file under its `src/`), each JSON report.
cli_seeds() {
  local out=$1 n=0 f crate
  mkdir -p "$out/scan" "$out/modules" "$out/json"
  while IFS= read -r f; do
    cp "$f" "$out/scan/fixture-$((n += 1))"
  done < <(find cli/tests -name '*.rs' | sort)
  cp "$out"/expand/golden-* "$out/scan/"
  for crate in cli/tests/workspace/*/src; do
    local root=$crate/lib.rs
    [ -f "$root" ] || root=$crate/main.rs
    {
      cat "$root"
      find "$crate" -name '*.rs' ! -path "$root" | sort | while IFS= read -r f; do
        printf '\n//# %s\n' "${f#"$crate"/}"
        cat "$f"
      done
    } >"$out/modules/$(basename "$(dirname "$crate")")"
  done
  while IFS= read -r f; do
    cp "$f" "$out/json/fixture-$((n += 1))"
  done < <(find cli/tests -name '*.json' | sort)
}

# The seeds all come from one writing, into a folder of this run's own; each
# target's folder is then renamed into place unless another run's got there
# first, so no seed folder is seen before it is whole.
seeds=$build/seeds-every-$every
missing=()
for t in "${targets[@]}"; do
  [ -d "$seeds/$t" ] || missing+=("$t")
done
if [ ${#missing[@]} -gt 0 ]; then
  mkdir -p "$seeds"
  fresh=$(mktemp -d "$seeds/.writing-XXXXXX")
  trap 'rm -rf "$fresh"' EXIT
  if [ -f "$corpus" ]; then
    xz -dc "$corpus" | "$build/fuzz_seeds" "$fresh" src/expand/testdata - "$every"
  else
    echo "fuzz.sh: no corpus at $corpus; seeding from the golden files only"
    "$build/fuzz_seeds" "$fresh" src/expand/testdata
  fi
  cli_seeds "$fresh"
  for t in "${missing[@]}"; do
    mv -T "$fresh/$t" "$seeds/$t" 2>/dev/null || [ -d "$seeds/$t" ] || {
      echo "fuzz.sh: cannot move the seeds of $t into $seeds" >&2
      exit 1
    }
  done
  rm -rf "$fresh"
fi
[ "$seconds" = 0 ] && exit 0
mkdir -p "$build/corpus/$target" "$build/artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
log=$build/fuzz-$target.log
# The CLI's messages on each input would drown the fuzzer's own; its
# scratch files stay in the build folder.
quiet=()
case $target in scan | modules | json) quiet=(-close_fd_mask=3) ;; esac
mkdir -p "$build/tmp"
scratch=$(cd "$build/tmp" && pwd)
status=0
TMPDIR=$scratch "$build/fuzz_$target" "${quiet[@]}" -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
  "$@" "$build/corpus/$target" "$seeds/$target" >"$log" 2>&1 || status=$?
execs=$(grep -h '^stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
inputs=$(find "$build/corpus/$target" -type f | wc -l)
echo "fuzz $target: $execs executions in ${seconds}s, $inputs inputs in $build/corpus/$target"
if [ "$status" != 0 ]; then
  grep -E 'ERROR|SUMMARY|fuzz_[a-z]*:|Test unit written|^    #[0-9]' "$log" | head -40
  echo "fuzz $target: FAILED (exit $status); log in $log"
  exit 1
fi
