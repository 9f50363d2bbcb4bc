#!/usr/bin/env bash
# Rewrites golden files from what the code produces now, for a change that
# is meant to alter output; review the diff before committing. The tests
# themselves only compare, whatever the environment holds.
#
#   checks/bless.sh [core|ui|cli|cargo-wipelet]...   (default: all four)
#
# core: the derives' expansions (src/expand/testdata/), through the core's
#       unit tests (CMake into build/);
# ui: the compile-fail fixtures' stderr (tests/ui/), on the default
#       toolchain; on Rust 1.63 run the same test with Debian's cargo as
#       CONTRIBUTING.md shows, which writes each NAME.rustc-1.63.stderr that
#       exists;
# cli: wipelet-expand's whole-file forms (cli/tests/testdata/);
# cargo-wipelet: the subcommand over its fixture workspace
#       (cli/tests/cargo_wipelet/).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -d "$HOME/.cargo/bin" ] && [[ ":$PATH:" != *":$HOME/.cargo/bin:"* ]]; then
  PATH="$HOME/.cargo/bin:$PATH"
fi

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(core ui cli cargo-wipelet)
for kind in "${kinds[@]}"; do
  case $kind in
    core | ui | cli | cargo-wipelet) ;;
    *)
      echo "usage: checks/bless.sh [core|ui|cli|cargo-wipelet]..." >&2
      exit 2
      ;;
  esac
done

built=0
build() {
  [ "$built" = 1 ] && return
  cmake -S . -B build >/dev/null
  cmake --build build --parallel 4 >/dev/null
  built=1
}

for kind in "${kinds[@]}"; do
  echo "==== blessing $kind"
  case $kind in
    core)
      build
      build/core_tests --bless --gtest_filter='*Golden*' --gtest_brief=1
      ;;
    ui) cargo test --test compile_fail -- --ignored --exact bless_expected_errors ;;
    cli)
      build
      cli/tests/file_forms_test.sh --bless build/wipelet-expand
      ;;
    cargo-wipelet) cli/tests/cargo_wipelet_test.sh --bless ;;
  esac
done
git status --short -- src/expand/testdata tests/ui cli/tests/testdata cli/tests/cargo_wipelet
