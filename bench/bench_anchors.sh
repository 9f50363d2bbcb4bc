#!/usr/bin/env bash
# Macro-expansion cost of both derives against the anchors: rustc's
# `expand_crate` pass over a generated crate of 2,000 types with `Wipelet`
# (W) or `WipeletOnDrop` (D) on every type, beside the same crate without
# derives, an empty derive, a derive that reads every token once (the floor
# for a derive whose work is done outside Rust) and a syn-based derive
# writing a comparable impl. Prints figures; asserts nothing.
#
# By default it runs the shared harness, ../shared/bench/expansion.sh, which
# times each crate's runs one after another. With --rounds it builds the
# same crates with the harness and then times one run of every crate per
# round, in a new order each round, so that a shared machine's changing
# load spreads over all of them; figures are medians over the rounds.
# Usage: bench/bench_anchors.sh [--rounds] [RUNS] [W|D...]
# Needs stable cargo and Debian's syn 1, quote and proc-macro2 packages
# (see ../shared/bench/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=
if [ "${1:-}" = --rounds ]; then
  rounds=1
  shift
fi
runs=${1:-5}
shift || true
derives=${*:-W D}
bench=../shared/bench
if [ ! -f "$bench/expansion.sh" ]; then
  echo "bench_anchors: no harness at $bench/expansion.sh" >&2
  exit 1
fi
bench=$(cd "$bench" && pwd)

# One timed `expand_crate` of the crate in DIR, in seconds.
expand_once() {
  python3 "$bench/lib/time_passes.py" --runs 1 "$1" |
    awk -F'|' 'NR > 2 {gsub(/ /, "", $3); print $3}'
}

in_rounds() { # DERIVE: the anchors and the crate, timed in shuffled rounds
  local d=$1 work
  work=$(mktemp -d)
  python3 "$bench/lib/bench.py" measure . --only B --derives "$d" --runs-b 1 \
    --work "$work" >"$work/build.log" 2>&1 ||
    { tail -n 20 "$work/build.log"; rm -rf "$work"; exit 1; }
  local names=(a-none "b-empty-$d" "c-conv-$d" "d-syn-$d" "X-$d")
  for _ in $(seq "$runs"); do
    for name in $(printf '%s\n' "${names[@]}" | shuf); do
      echo "$name $(expand_once "$work/b/$name")" >>"$work/times"
    done
  done
  python3 - "$work/times" "$d" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, t = line.split()
    times.setdefault(name.split("-")[0], []).append(float(t))
m = {k: statistics.median(v) for k, v in times.items()}
per = 1e6 / 2000
print("%s: expand_crate per derive above no-derive (us), medians of %d rounds: "
      "crate %.0f | syn-based %.0f | read-once floor %.0f | empty %.0f"
      % (sys.argv[2], len(times["X"]), (m["X"] - m["a"]) * per, (m["d"] - m["a"]) * per,
         (m["c"] - m["a"]) * per, (m["b"] - m["a"]) * per))
print("%s: ratios: %.2fx the syn-based derive, %.2fx the read-once floor"
      % (sys.argv[2], (m["X"] - m["a"]) / (m["d"] - m["a"]), (m["X"] - m["a"]) / (m["c"] - m["a"])))
PY
  rm -rf "$work"
}

summary=()
for d in $derives; do
  if [ -n "$rounds" ]; then
    echo "== $d: expand_crate, $runs shuffled rounds"
    out=$(in_rounds "$d")
    echo "$out"
    summary+=("$out")
  else
    echo "== $d: expand_crate, $runs runs"
    out=$(bash "$bench/expansion.sh" . "$d" "$runs")
    echo "$out"
    summary+=("$d: $(echo "$out" | grep '^expand_crate per derive' | sed 's/^expand_crate per derive above no-derive (us): //')")
    summary+=("$d: $(echo "$out" | grep '^ratios:')")
  fi
done
echo
echo "== summary (us per derive above the crate without derives)"
printf '%s\n' "${summary[@]}"
