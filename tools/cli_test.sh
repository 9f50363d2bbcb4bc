#!/usr/bin/env bash
# Checks the wipelet-expand command line: outputs, messages and exit codes.
set -u
cli=$1
errfile=$(mktemp)
trap 'rm -f "$errfile"' EXIT
failures=0
passes=0

# expect NAME STATUS STDOUT STDERR ARGS... (stdin from $input)
expect() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 4
  local out err status
  out=$(printf '%s' "$input" | "$cli" "$@" 2>"$errfile")
  status=$?
  err=$(cat "$errfile")
  if [ "$status" = "$want_status" ] && [ "$out" = "$want_out" ] && [ "$err" = "$want_err" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  status %s (want %s)\n  stdout: %s\n  want:   %s\n  stderr: %s\n  want:   %s\n' \
      "$name" "$status" "$want_status" "$out" "$want_out" "$err" "$want_err"
  fi
}

input='pub struct S<T = u8> where T: Copy { #[wipelet(skip)] a: T, b: [u8; 3] }'
expect parse-prints-model 0 \
  'pub struct S < T = u8 > where T : Copy { # [wipelet (skip)] a : T , b : [u8 ; 3] }' '' \
  --derive parse -

input='struct S { a: u8 } fn'
expect parse-error-position 2 '' '1:20: unexpected token' --derive parse

input='struct S { a: "x }'
expect lex-error 2 '' '1:15: cannot parse string into token stream' --derive parse

input='struct T(u8, #[wipelet(skip)] u8);'
expect on-drop-expands 0 \
  'impl Drop for T { fn drop (& mut self) { use :: wipelet :: __internal :: AssertWipelet ; use :: wipelet :: __internal :: AssertWipeletOnDrop ; match self { # [allow (unused_variables , unused_assignments)] T (__wipelet_field_0 , __wipelet_field_1) => { __wipelet_field_0 . wipelet_or_on_drop () } _ => { } } } } # [doc (hidden)] impl :: wipelet :: WipeletOnDrop for T { }' '' \
  --derive on-drop

input='struct S { #[wipelet(skip, skip)] a: u8 }'
expect on-drop-abort 3 '' 'abort: duplicate #[wipelet] skip flags' --derive on-drop

input='{"id": 1, "src": "struct A;"}
{"id": ["x"], "src": "union U { a: u8 }"}

{"src": "struct (", "id": "e\"q"}'
expect batch 0 '{"id": 1, "mode": "parse", "kind": "ok", "out": "struct A ;"}
{"id": 1, "mode": "on-drop", "kind": "ok", "out": "impl Drop for A { fn drop (& mut self) { use :: wipelet :: __internal :: AssertWipelet ; use :: wipelet :: __internal :: AssertWipeletOnDrop ; match self { # [allow (unused_variables , unused_assignments)] A => { } _ => { } } } } # [doc (hidden)] impl :: wipelet :: WipeletOnDrop for A { }"}
{"id": ["x"], "mode": "parse", "kind": "ok", "out": "union U { a : u8 }"}
{"id": ["x"], "mode": "on-drop", "kind": "abort", "out": "Cannot generate fields for untagged union Union { union_token: union, fields: FieldsNamed { named: [Field { ident: a, ty: u8 }] } }"}
{"id": "e\"q", "mode": "parse", "kind": "compile_error", "out": "cannot parse string into token stream"}
{"id": "e\"q", "mode": "on-drop", "kind": "compile_error", "out": "cannot parse string into token stream"}' '' \
  --batch -

input='{"id": 1}'
expect batch-without-src 1 '' 'wipelet-expand: line 1 is not a JSON object with "src"' --batch -

input=''
expect usage 1 '' 'usage: wipelet-expand --derive MODE [FILE|-]
       wipelet-expand --batch FILE [--derive MODE]
MODE: parse, on-drop' --derive nonsense

echo "cli: $passes passed, $failures failed"
[ "$failures" = 0 ]
