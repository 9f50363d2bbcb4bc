#!/usr/bin/env bash
# The cost of compiling the derive's build script, which every clean build
# of every crate that derives pays before the C++ compile: rustc and its
# linker in instructions (callgrind, children followed), as cargo compiles a
# build script in the dev profile (no debug info, not incremental), against
# a build script that prints one line.
# Usage: bench/bench_build_script.sh [SCRIPT.rs]   (needs valgrind; default
# the script that Cargo.toml names)
set -euo pipefail
cd "$(dirname "$0")/.."
script=${1:-$(sed -n 's/^build = "\(.*\)"$/\1/p' Cargo.toml)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'fn main() {\n    println!("cargo:rerun-if-changed=build.rs");\n}\n' >"$tmp/trivial.rs"

# instructions SCRIPT: rustc's and its children's instructions compiling it.
instructions() {
  rm -f "$tmp"/cg.*
  CARGO_PKG_NAME=wipelet-derive valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$tmp/cg.%p" \
    rustc --crate-name build_script_build --edition=2021 "$1" --crate-type bin \
    --emit=dep-info,link -C embed-bitcode=no --out-dir "$tmp/out" >/dev/null 2>&1
  cat "$tmp"/cg.* | sed -n 's/^summary: //p' | awk '{ n += $1 } END { print n }'
}

mkdir -p "$tmp/out"
base=$(instructions "$tmp/trivial.rs")
own=$(instructions "$script")
awk -v s="$script" -v own="$own" -v base="$base" 'BEGIN {
  printf "build script %s: %.0fM instructions to compile (rustc and linker)\n", s, own / 1e6
  printf "a one-line build script:      %.0fM\n", base / 1e6
  printf "ratio:                        %.2fx\n", own / base
}'
