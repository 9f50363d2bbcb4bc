#!/usr/bin/env bash
# The expansion form formats all files with one rustfmt run: its output for
# several files must be, byte for byte, that of each file expanded alone.
# Exit status 77 (skipped) without rustfmt on PATH.
#
#   cli/tests/rustfmt_test.sh WIPELET_EXPAND
set -u
cli=$1
cd "$(dirname "$0")/../.."
if ! command -v rustfmt >/dev/null; then
  echo "SKIPPED: rustfmt is not on PATH"
  exit 77
fi
files=(cli/tests/testdata/credentials.rs cli/tests/testdata/macros.rs
       cli/tests/testdata/nested.rs)
together=$("$cli" "${files[@]}" 2>/dev/null)
alone=$(for f in "${files[@]}"; do
  [ "$f" = "${files[0]}" ] || echo
  "$cli" "$f" 2>/dev/null
done)
if [ "$together" != "$alone" ]; then
  echo "FAIL: one rustfmt run for all files differs from one run per file"
  diff <(printf '%s\n' "$alone") <(printf '%s\n' "$together") | head -20
  exit 1
fi
# Formatted, not the plain layout.
if [ "$together" = "$("$cli" --plain "${files[@]}" 2>/dev/null)" ]; then
  echo "FAIL: the output is the plain layout"
  exit 1
fi
echo "rustfmt: 1 passed"
