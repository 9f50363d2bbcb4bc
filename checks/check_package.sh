#!/usr/bin/env bash
# Package hygiene:
#   1. `cargo package` (offline) builds the crate from its own archive, so
#      nothing the build needs is missing from `include`, and warns of
#      nothing; the archive holds the licenses, README and changelog, and
#      nothing else but the sources the build compiles (no tests, test data,
#      tools or maintainers' documents);
#   2. `cargo clippy --all-targets -- -D warnings`, the crate's Rust clean
#      under `-W rust-2024-compatibility` (warnings denied), `cargo fmt --check`;
#   3. every C++ file under src/, cli/, fuzz/, bench/ and support/ is clang-format clean.
# A check whose tool is missing is skipped with a message.
# Usage: checks/check_package.sh
set -u
cd "$(dirname "$0")/.."
export CARGO_TARGET_DIR=${CARGO_TARGET_DIR:-target/build}
failures=0
skipped=0
fail() {
  failures=$((failures + 1))
  printf 'FAIL %s\n' "$*"
}
skip() {
  skipped=$((skipped + 1))
  printf 'SKIPPED: %s\n' "$*"
}

# 1. The archive: its file list, then cargo's build of the unpacked archive.
list=$(cargo package -p wipelet-derive --offline --allow-dirty --list 2>/dev/null) || fail "cargo package --list"
for want in Cargo.toml build_script/build.rs build_script/compile.rs src/layers.txt src/lib.rs README.md CHANGELOG.md LICENSE-MIT LICENSE-APACHE; do
  grep -qx -- "$want" <<<"$list" || fail "the package lacks $want"
done
# Only what a user's build needs, and the documents a user reads: the
# maintainers' documents, tests, test data, tools and scripts stay out.
user_files='^(Cargo\.toml|Cargo\.toml\.orig|Cargo\.lock|\.cargo_vcs_info\.json|build_script/[a-z_]+\.rs|src/layers\.txt|README\.md|CHANGELOG\.md|LICENSE-MIT|LICENSE-APACHE|src/.*\.(rs|cpp|h))$'
junk=$(grep -vE "$user_files" <<<"$list"; grep -E '_test\.cpp$|_test_util\.h$|/testdata/' <<<"$list")
[ -z "$junk" ] || fail "the package holds files only development needs:" $junk
if out=$(cargo package -p wipelet-derive --offline --allow-dirty 2>&1); then
  if grep -q 'warning' <<<"$out"; then
    fail "cargo package warns:"
    grep -A2 'warning' <<<"$out"
  else
    printf 'ok   cargo package: %s\n' "$(grep -o 'Packaged .*' <<<"$out")"
  fi
else
  fail "cargo package: the crate does not build from its own archive"
  tail -20 <<<"$out"
fi

# 2. Rust lints and formatting, with the toolchain's own components.
if cargo clippy --version >/dev/null 2>&1; then
  cargo clippy --offline --quiet --workspace --all-targets -- -D warnings &&
    echo "ok   cargo clippy" || fail "cargo clippy --all-targets -- -D warnings"
else
  skip "cargo clippy is not part of this toolchain (rustup component add clippy needs the network)"
fi
# In its own target folder: flags of their own rebuild everything.
if RUSTFLAGS="-W rust-2024-compatibility -D warnings" CARGO_TARGET_DIR=target/lint-2024 \
  cargo check --offline --quiet --workspace --all-targets; then
  echo "ok   rust-2024-compatibility"
else
  fail "cargo check --all-targets with -W rust-2024-compatibility -D warnings"
fi
if cargo fmt --version >/dev/null 2>&1; then
  cargo fmt --all --check && echo "ok   cargo fmt" || fail "cargo fmt --check"
else
  skip "cargo fmt is not part of this toolchain (rustup component add rustfmt needs the network)"
fi

# 3. C++ formatting.
if command -v clang-format >/dev/null; then
  unclean=()
  while IFS= read -r f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unclean+=("$f")
  done < <(find src cli fuzz bench support -name '*.cpp' -o -name '*.h' | sort)
  if [ ${#unclean[@]} -eq 0 ]; then
    echo "ok   clang-format"
  else
    fail "not clang-format clean (clang-format -i FILE):" "${unclean[@]}"
  fi
else
  skip "clang-format is not installed (apt-get install clang-format)"
fi

if [ "$failures" -gt 0 ]; then
  echo "check_package: $failures failure(s)"
  exit 1
fi
if [ "$skipped" -gt 0 ]; then
  echo "check_package: passed, $skipped check(s) skipped"
else
  echo "check_package: all checks passed"
fi
