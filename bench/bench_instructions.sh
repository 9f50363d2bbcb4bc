#!/usr/bin/env bash
# Instructions the compiler spends expanding the derives, against the
# anchors: callgrind counts inside rustc's derive expansion (calling the
# macro, the bridge both ways and parsing what it returns) on a generated
# crate of N types (default 300) with `Wipelet` (W) or `WipeletOnDrop` (D)
# on every type. Unlike wall time, the counts do not move with the load of a
# shared machine, so small changes to the bridge show. Prints figures;
# asserts nothing. Needs valgrind, stable cargo and what
# ../shared/bench/README.md lists.
# Usage: bench/bench_instructions.sh [N] [W|D...]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-300}
shift || true
derives=${*:-W D}
bench=$(cd ../shared/bench && pwd)
crate=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fn='<rustc_expand::proc_macro::DeriveProcMacro as rustc_expand::base::MultiItemModifier>::expand'

count() { # DIR: instructions inside derive expansion for the crate in DIR
  local dir=$1 cmd
  cmd=$(cd "$dir" && touch src/lib.rs && cargo check --offline -v --target-dir target 2>&1 |
    grep -oE 'Running `[^`]*--crate-name wlbench_users[^`]*`' | tail -n 1 |
    sed 's/^Running `//; s/`$//; s/--error-format=json --json=[^ ]*//')
  [ -n "$cmd" ] || { echo "no rustc command for $dir" >&2; exit 1; }
  (cd "$dir" && RUSTC_BOOTSTRAP=1 valgrind --tool=callgrind --trace-children=yes \
    --callgrind-out-file="$dir/cg.%p" --toggle-collect="$fn" \
    bash -c "$cmd -Z no-analysis" 2>&1) |
    awk '/Collected :/ && $NF > 0 {print $NF}' | tail -n 1
}

for d in $derives; do
  python3 "$bench/lib/bench.py" measure "$crate" --only B --derives "$d" \
    --runs-b 1 --types "$n" --work "$work/$d" >"$work/$d.log" 2>&1 ||
    { tail -n 20 "$work/$d.log"; exit 1; }
  b=$(count "$work/$d/b/b-empty-$d") c=$(count "$work/$d/b/c-conv-$d")
  s=$(count "$work/$d/b/d-syn-$d") x=$(count "$work/$d/b/X-$d")
  types=$(grep -c '^#\[derive' "$work/$d/b/X-$d/src/lib.rs")
  awk -v d="$d" -v t="$types" -v b="$b" -v c="$c" -v s="$s" -v x="$x" 'BEGIN {
    printf "%s: instructions per derive in derive expansion, above the empty derive (%d types)\n", d, t
    printf "  crate %.0fk | syn-based %.0fk | read-once floor %.0fk | empty %.0fk (absolute)\n",
      (x - b) / t / 1e3, (s - b) / t / 1e3, (c - b) / t / 1e3, b / t / 1e3
    printf "  ratios: %.2fx the syn-based derive, %.2fx the read-once floor\n", (x - b) / (s - b), (x - b) / (c - b) }'
done
