#!/usr/bin/env bash
# Macro-expansion cost of both derives against the anchors, in one run each:
# rustc's `expand_crate` pass over a generated crate of 2,000 types with
# `Wipelet` (W) or `WipeletOnDrop` (D) on every type, beside the same crate
# without derives, an empty derive, a derive that reads every token once
# (the floor for a derive whose work is done outside Rust) and a syn-based
# derive writing a comparable impl. Prints figures; asserts nothing.
# Usage: tools/bench_anchors.sh [RUNS] [W|D...]
# Needs stable cargo and Debian's syn 1, quote and proc-macro2 packages
# (see ../shared/bench/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift || true
derives=${*:-W D}
bench=../shared/bench
if [ ! -x "$bench/expansion.sh" ] && [ ! -f "$bench/expansion.sh" ]; then
  echo "bench_anchors: no harness at $bench/expansion.sh" >&2
  exit 1
fi
summary=()
for d in $derives; do
  echo "== $d: expand_crate, $runs runs"
  out=$(bash "$bench/expansion.sh" . "$d" "$runs")
  echo "$out"
  summary+=("$d: $(echo "$out" | grep '^expand_crate per derive' | sed 's/^expand_crate per derive above no-derive (us): //')")
  summary+=("$d: $(echo "$out" | grep '^ratios:')")
done
echo
echo "== summary (us per derive above the crate without derives)"
printf '%s\n' "${summary[@]}"
