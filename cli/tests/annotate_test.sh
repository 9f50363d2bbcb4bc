#!/usr/bin/env bash
# `--check` with GitHub annotations: each failing change also as an
# `::error` workflow command and each one for information as `::notice`, at
# its file and line, with the file name escaped so that it cannot end the
# command; by default under GITHUB_ACTIONS=true, never with `--annotate none`.
#
#   cli/tests/annotate_test.sh WIPELET_EXPAND
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
failures=0
passes=0
check_equal() {
  if [ "$2" = "$3" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n' "$1"
    diff <(printf '%s\n' "$3") <(printf '%s\n' "$2")
  fi
}

odd='odd,na:me%.rs'
cat >keys.rs <<'RS'
#[derive(Wipelet)]
struct Key {
    bytes: [u8; 32],
}
RS
cp keys.rs "$odd"
"$cli" --report --json keys.rs "$odd" >base.json 2>/dev/null
sed -i 's/^    bytes/    #[wipelet(skip)]\n    bytes/' keys.rs
sed -i 's/^    bytes: \[u8; 32\],/    bytes: [u8; 32],\n    salt: u8,/' "$odd"
lines="keys.rs:4 Key.bytes: wiped -> skipped
info: $odd:4 Key.salt: new field, wiped
wipelet audit: 1 change(s) fail the check, 1 for information (baseline base.json)"
annotations="::error file=keys.rs,line=4::Key.bytes: wiped -> skipped
::notice file=odd%2Cna%3Ame%25.rs,line=4::Key.salt: new field, wiped"

out=$(env -u GITHUB_ACTIONS "$cli" --report --check base.json keys.rs "$odd" 2>&1)
check_equal "plain" "$?:$out" "3:$lines"
out=$(env -u GITHUB_ACTIONS "$cli" --report --check base.json --annotate github keys.rs "$odd" 2>&1)
check_equal "--annotate github" "$?:$out" "3:$lines
$annotations"
out=$(GITHUB_ACTIONS=true "$cli" --report --check base.json keys.rs "$odd" 2>&1)
check_equal "GITHUB_ACTIONS=true" "$?:$out" "3:$lines
$annotations"
out=$(GITHUB_ACTIONS=true "$cli" --report --check base.json --annotate none keys.rs "$odd" 2>&1)
check_equal "--annotate none" "$?:$out" "3:$lines"
out=$("$cli" --report --annotate github keys.rs 2>&1)
check_equal "--annotate without --check" "$?:$(head -1 <<<"$out")" "1:usage: wipelet-expand --derive MODE [FILE|-]"
out=$("$cli" --report --check base.json --annotate gitlab keys.rs 2>&1)
check_equal "--annotate gitlab" "$?:$(head -1 <<<"$out")" "1:usage: wipelet-expand --derive MODE [FILE|-]"

echo "annotate: $passes passed, $failures failed"
[ "$failures" = 0 ]
