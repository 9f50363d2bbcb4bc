#!/usr/bin/env bash
# Clean builds of a probe crate on the derive at two revisions, paired: each
# round builds both from empty target folders, in an order that alternates,
# and the figure that counts is the median over rounds of the difference
# within a round, which the load of a shared machine moves far less than
# either time. Each revision is a clean clone (no build folders, as a
# user's copy), in a scratch folder. Prints figures; asserts nothing.
# Usage: bench/bench_clean_pair.sh REV_A REV_B [ROUNDS] [JOBS]
#   ROUNDS default 10; JOBS a number for `cargo build -j JOBS`, default
#   cargo's own.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { sed -n '2,10p' "$0" >&2; exit 2; }
rev_a=$1 rev_b=$2 rounds=${3:-10} jobs=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CARGO_INCREMENTAL=0
unset RUSTFLAGS CARGO_TARGET_DIR CARGO_BUILD_JOBS
job_args=()
[ -n "$jobs" ] && job_args=(-j "$jobs")

for side in a b; do
  rev=$rev_a
  [ "$side" = b ] && rev=$rev_b
  git clone -q . "$work/tree-$side"
  git -C "$work/tree-$side" checkout -q --detach "$(git rev-parse "$rev")"
  mkdir -p "$work/probe-$side/src"
  echo '//! Probe: only depends on the derive crate.' >"$work/probe-$side/src/lib.rs"
  cat >"$work/probe-$side/Cargo.toml" <<EOF
[package]
name = "probe"
version = "0.1.0"
edition = "2021"
publish = false

[dependencies]
wipelet-derive = { path = "$work/tree-$side" }

[workspace]
EOF
  # Untimed: fetches nothing (no registry), warms the file cache.
  (cd "$work/probe-$side" && cargo build -q "${job_args[@]}")
done

build() { # SIDE: milliseconds of one clean build
  rm -rf "$work/probe-$1/target"
  local start end
  start=$(date +%s%N)
  (cd "$work/probe-$1" && cargo build -q "${job_args[@]}")
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

for r in $(seq "$rounds"); do
  if [ $((r % 2)) = 1 ]; then
    a=$(build a) b=$(build b)
  else
    b=$(build b) a=$(build a)
  fi
  echo "$a $b" >>"$work/times"
done

python3 - "$work/times" "$rev_a" "$rev_b" "${jobs:-default}" <<'EOF'
import statistics, sys
rows = [tuple(map(int, line.split())) for line in open(sys.argv[1])]
a = [r[0] for r in rows]
b = [r[1] for r in rows]
d = [y - x for x, y in rows]
print(f"clean build of a probe crate, jobs {sys.argv[4]}, {len(rows)} rounds")
for name, t in ((sys.argv[2], a), (sys.argv[3], b)):
    print(f"  {name}: median {statistics.median(t)} ms, min {min(t)}, max {max(t)}")
faster = sum(1 for x in d if x < 0)
print(f"  {sys.argv[3]} - {sys.argv[2]}: median {statistics.median(d):+} ms "
      f"(shorter in {faster} of {len(d)} rounds)")
EOF
