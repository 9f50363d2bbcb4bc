#!/usr/bin/env bash
# Golden tests of the whole-file forms of wipelet-expand over the fixture
# modules in cli/tests/testdata/: for each NAME.rs, the expansion (plain layout)
# in NAME.expanded, the report in NAME.report.md and NAME.report.json. Each
# golden file holds the standard output, then, when there is any, the
# standard error and the exit status after a `---- stderr` line.
#
#   cli/tests/file_forms_test.sh CLI           compare
#   cli/tests/file_forms_test.sh --bless CLI   rewrite the golden files
#                                              (review the diff)
set -u
bless=0
if [ "${1:-}" = --bless ]; then
  bless=1
  shift
fi
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cd "$(dirname "$0")/../.."
failures=0
passes=0

# run_form FIXTURE ARGS...: the golden text of one form, for one fixed
# target whatever the host.
run_form() {
  local fixture=$1 err status out
  shift
  err=$(mktemp)
  out=$("$cli" --target x86_64-unknown-linux-gnu "$@" "$fixture" 2>"$err")
  status=$?
  printf '%s\n' "$out"
  if [ -s "$err" ] || [ "$status" != 0 ]; then
    printf -- '---- stderr (exit status %s)\n' "$status"
    cat "$err"
  fi
  rm -f "$err"
}

check() {
  local golden=$1 actual=$2
  if [ "$bless" = 1 ]; then
    printf '%s\n' "$actual" >"$golden"
    echo "blessed $golden"
  elif [ -f "$golden" ] && [ "$(cat "$golden")" = "$actual" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL $golden"
    if [ -f "$golden" ]; then
      diff -u "$golden" <(printf '%s\n' "$actual") | head -40
    else
      echo "  (missing; checks/bless.sh cli writes it)"
    fi
  fi
}

for fixture in cli/tests/testdata/*.rs; do
  base=${fixture%.rs}
  check "$base.expanded" "$(run_form "$fixture" --plain)"
  check "$base.report.md" "$(run_form "$fixture" --report)"
  check "$base.report.json" "$(run_form "$fixture" --report --json)"
done

echo "file forms: $passes passed, $failures failed"
[ "$failures" = 0 ]
