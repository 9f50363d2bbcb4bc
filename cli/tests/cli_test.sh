#!/usr/bin/env bash
# Checks the wipelet-expand command line: outputs, messages and exit codes,
# for good input and for input that is not what the CLI expects.
set -u
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
errfile=$tmp/stderr
failures=0
passes=0

# result NAME STATUS WANT_STATUS OUT WANT_OUT ERR WANT_ERR
result() {
  if [ "$2" = "$3" ] && [ "$4" = "$5" ] && [ "$6" = "$7" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  status %s (want %s)\n  stdout: %s\n  want:   %s\n  stderr: %s\n  want:   %s\n' \
      "$1" "$2" "$3" "$4" "$5" "$6" "$7"
  fi
}

# expect NAME STATUS STDOUT STDERR ARGS... (stdin from $input)
expect() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 4
  local out status
  out=$(printf '%s' "$input" | "$cli" "$@" 2>"$errfile")
  status=$?
  result "$name" "$status" "$want_status" "$out" "$want_out" "$(cat "$errfile")" "$want_err"
}

# ---- The single and batch forms ---------------------------------------------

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

input='#[wipelet(drop)] struct W<T, U> { a: U, #[wipelet(skip)] b: T }'
expect wipelet-expands 0 \
  'impl < T , U > :: wipelet :: Wipelet for W < T , U > where U : Wipelet { fn wipelet (& mut self) { match self { # [allow (unused_variables , unused_assignments)] W { a , b } => { a . wipelet () } _ => { } } } } # [doc (hidden)] impl < T , U > Drop for W < T , U > where U : Wipelet { fn drop (& mut self) { self . wipelet () } }' '' \
  --derive wipelet

input='#[wipelet(skip)] struct S;'
expect wipelet-abort 3 '' \
  'abort: The #[wipelet(skip)] attribute is not allowed on a `struct` or `enum`. Use it on a field or variant instead.' \
  --derive wipelet

# Identifiers of the newest Unicode (U+200D inside, U+323B0) and one declared
# decomposed (A, U+030A) but used composed: one name in NFC, so both bounds
# are inferred, in the source and in a bound string.
input=$(printf 'struct S<A\xcc\x8a, T\xe2\x80\x8dX> { a: \xc3\x85, b: T\xe2\x80\x8dX, c: \xf0\xb2\x8e\xb0 }')
expect unicode-identifiers 0 \
  "$(printf 'impl < \xc3\x85 , T\xe2\x80\x8dX > :: wipelet :: Wipelet for S < \xc3\x85 , T\xe2\x80\x8dX > where \xc3\x85 : Wipelet , T\xe2\x80\x8dX : Wipelet { fn wipelet (& mut self) { match self { # [allow (unused_variables , unused_assignments)] S { a , b , c } => { a . wipelet () ; b . wipelet () ; c . wipelet () } _ => { } } } }')" '' \
  --derive wipelet
input=$(printf '#[wipelet(bound = "T\\u{200D}X: Copy, A\xcc\x8a: Copy")] struct S<T\xe2\x80\x8dX> { b: T\xe2\x80\x8dX }')
expect unicode-bound-string 0 \
  "$(printf 'impl < T\xe2\x80\x8dX > :: wipelet :: Wipelet for S < T\xe2\x80\x8dX > where T\xe2\x80\x8dX : Copy , \xc3\x85 : Copy { fn wipelet (& mut self) { match self { # [allow (unused_variables , unused_assignments)] S { b } => { b . wipelet () } _ => { } } } }')" '' \
  --derive wipelet

input='{"id": 1, "src": "struct A;"}
{"id": ["x"], "src": "union U { a: u8 }"}

{"src": "struct (", "id": "e\"q"}'
expect batch 0 '{"id": 1, "mode": "parse", "kind": "ok", "out": "struct A ;"}
{"id": 1, "mode": "on-drop", "kind": "ok", "out": "impl Drop for A { fn drop (& mut self) { use :: wipelet :: __internal :: AssertWipelet ; use :: wipelet :: __internal :: AssertWipeletOnDrop ; match self { # [allow (unused_variables , unused_assignments)] A => { } _ => { } } } } # [doc (hidden)] impl :: wipelet :: WipeletOnDrop for A { }"}
{"id": 1, "mode": "wipelet", "kind": "ok", "out": "impl :: wipelet :: Wipelet for A { fn wipelet (& mut self) { match self { # [allow (unused_variables , unused_assignments)] A => { } _ => { } } } }"}
{"id": ["x"], "mode": "parse", "kind": "ok", "out": "union U { a : u8 }"}
{"id": ["x"], "mode": "on-drop", "kind": "abort", "out": "Cannot generate fields for untagged union Union { union_token: union, fields: FieldsNamed { named: [Field { ident: a, ty: u8 }] } }"}
{"id": ["x"], "mode": "wipelet", "kind": "abort", "out": "Unsupported untagged union Union { union_token: union, fields: FieldsNamed { named: [Field { ident: a, ty: u8 }] } }"}
{"id": "e\"q", "mode": "parse", "kind": "compile_error", "out": "cannot parse string into token stream"}
{"id": "e\"q", "mode": "on-drop", "kind": "compile_error", "out": "cannot parse string into token stream"}
{"id": "e\"q", "mode": "wipelet", "kind": "compile_error", "out": "cannot parse string into token stream"}' '' \
  --batch -

input='{"id": 7, "src": "#[wipelet(bound = 5)] struct B;"}'
expect batch-wipelet-only 0 \
  '{"id": 7, "mode": "wipelet", "kind": "abort", "out": "The #[wipelet(bound)] attribute expects a name-value syntax with a string literal value.E.g. #[wipelet(bound = \"T: MyTrait\")]."}' '' \
  --batch - --derive wipelet

input=''
usage='usage: wipelet-expand --derive MODE [FILE|-]
       wipelet-expand --batch FILE [--derive MODE]
       wipelet-expand [--plain] PATH...
       wipelet-expand --report [--json | --check BASELINE] PATH...
MODE: parse, on-drop, wipelet'
expect usage 1 '' "$usage" --derive nonsense
expect json-needs-report 1 '' "$usage" --json x.rs
expect check-needs-report 1 '' "$usage" --check base.json x.rs
expect no-arguments 1 '' "$usage"
# Help on standard output, exit 0; the version from the package.
out=$("$cli" --help 2>"$errfile")
result help "$?" 0 "$(head -1 <<<"$out")" 'usage: wipelet-expand --derive MODE [FILE|-]' "$(cat "$errfile")" ''
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' "$(dirname "$0")/../Cargo.toml")
expect version 0 "wipelet-expand $version" '' --version

# ---- Input that is not what the CLI expects --------------------------------
#
# One row per case: name, exit status, expected stderr, then the arguments,
# where IN stands for a file holding the bytes of $bytes (printf format) and
# DIR for the scratch directory. Answers to good lines are checked below.

run_as=() # a command that runs the CLI as another user, or none
bad_input_case() {
  local name=$1 want_status=$2 want_err=$3
  shift 3
  printf "$bytes" >"$tmp/in"
  local args=() a
  for a in "$@"; do
    a=${a//IN/$tmp/in}
    args+=("${a//DIR/$tmp}")
  done
  want_err=${want_err//IN/$tmp/in}
  want_err=${want_err//DIR/$tmp}
  "${run_as[@]}" "$cli" "${args[@]}" >"$tmp/out" 2>"$errfile" </dev/null
  result "$name" "$?" "$want_status" "" "" "$(cat "$errfile")" "$want_err"
}

bytes='struct S { a: u8 }\n// caf\xc3\xa9 \xff\n'
bad_input_case single-invalid-utf8 1 'wipelet-expand: IN:2:9: invalid UTF-8 (byte 0xFF)' --derive parse IN
bytes='struct S\0;'
bad_input_case single-nul 1 'wipelet-expand: IN:1:9: NUL character' --derive on-drop IN
bytes='\xed\xa0\x80'
bad_input_case single-surrogate-bytes 1 'wipelet-expand: IN:1:1: invalid UTF-8 (byte 0xED)' --derive parse IN
bytes='struct S;\n// \xc0\xaf\n'
bad_input_case single-overlong-bytes 1 'wipelet-expand: IN:2:4: invalid UTF-8 (byte 0xC0)' --derive parse IN
bytes=''
bad_input_case single-empty 1 'wipelet-expand: IN: empty input' --derive parse IN
bad_input_case single-missing 1 'wipelet-expand: cannot read DIR/missing.rs: No such file or directory' --derive parse DIR/missing.rs
bad_input_case single-directory 1 'wipelet-expand: cannot read DIR: Is a directory' --derive parse DIR
# Root reads every file: as root, these cases run as the unprivileged user
# `nobody`, when it can run the CLI.
run_as=()
if [ "$(id -u)" = 0 ]; then
  chmod o+x "$tmp"
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${run_as[@]}" "$cli" --version >/dev/null 2>&1 || run_as=(cannot)
fi
if [ "${run_as[0]:-}" != cannot ]; then
  bytes='struct S;'
  printf "$bytes" >"$tmp/locked.rs"
  chmod 000 "$tmp/locked.rs"
  bad_input_case single-unreadable 1 'wipelet-expand: cannot read DIR/locked.rs: Permission denied' --derive parse DIR/locked.rs
  bad_input_case file-unreadable 1 'wipelet-expand: cannot read DIR/locked.rs: Permission denied' DIR/locked.rs
else
  echo "SKIPPED: unreadable-file cases: running as root, and the user nobody cannot run $cli (setpriv)"
fi
run_as=()
bytes=''
bad_input_case batch-empty 1 'wipelet-expand: IN: empty input' --batch IN
bytes='\n  \n'
bad_input_case batch-blank 1 'wipelet-expand: IN: no JSON lines' --batch IN
bad_input_case batch-missing 1 'wipelet-expand: cannot read DIR/none.jsonl: No such file or directory' --batch DIR/none.jsonl
bytes=''
bad_input_case file-empty 0 'wipelet-expand: IN: no struct, enum or union derives Wipelet or WipeletOnDrop' IN
bytes='struct S { a: "x }\n'
bad_input_case file-does-not-lex 2 'IN:1:15: cannot parse string into token stream' IN
bytes='fn main() {}\n'
bad_input_case file-without-derives 0 'wipelet-expand: IN: no struct, enum or union derives Wipelet or WipeletOnDrop' IN
bytes='#[derive(/Wipelet, ::)]\nstruct S;\n'
bad_input_case file-derive-entries-not-paths 0 'wipelet-expand: IN: no struct, enum or union derives Wipelet or WipeletOnDrop' IN

# A batch with bad lines among good ones: every good line is answered, each
# bad one reported with its line number, and the exit status is 1.
good='{"id": "ok", "src": "struct A;"}'
printf '%s\n' "$good" \
  '{"id": 2, "src": "struct' \
  '{"id": 3 "src": "struct B;"}' \
  '[1, 2]' \
  '{"id": 5}' \
  '{"id": 6, "src": 5}' \
  '{"id": 7, "src": "struct C;"} x' \
  '{"id": 8, "src": "struct D;\u0000"}' \
  '{"id": 9, "src": "struct \ud800;"}' \
  '{"id": 10, "src": "\q"}' \
  '{"id": [1, {"a": }], "src": "struct E;"}' >"$tmp/batch"
printf '{"id": 12, "src": "struct \xff;"}\n{"id": 13, "src": "a\tb"}\n%s' "$good" >>"$tmp/batch"
"$cli" --batch "$tmp/batch" --derive parse >"$tmp/out" 2>"$errfile"
status=$?
name=$tmp/batch
result batch-bad-lines "$status" 1 "$(cat "$tmp/out")" \
  '{"id": "ok", "mode": "parse", "kind": "ok", "out": "struct A ;"}
{"id": "ok", "mode": "parse", "kind": "ok", "out": "struct A ;"}' \
  "$(cat "$errfile")" \
  "wipelet-expand: $name:2: not a JSON object with a \"src\" string: unterminated string (column 25)
wipelet-expand: $name:3: not a JSON object with a \"src\" string: expected \`,\` or \`}\` (column 10)
wipelet-expand: $name:4: not a JSON object with a \"src\" string: expected a JSON object (column 1)
wipelet-expand: $name:5: not a JSON object with a \"src\" string: no \"src\" member (column 1)
wipelet-expand: $name:6: not a JSON object with a \"src\" string: \"src\" is not a string (column 18)
wipelet-expand: $name:7: not a JSON object with a \"src\" string: text after the object (column 31)
wipelet-expand: $name:8: \"src\" 1:10: NUL character
wipelet-expand: $name:9: not a JSON object with a \"src\" string: lone surrogate escape (column 26)
wipelet-expand: $name:10: not a JSON object with a \"src\" string: invalid escape in a string (column 20)
wipelet-expand: $name:11: not a JSON object with a \"src\" string: expected a value (column 18)
wipelet-expand: $name:12: column 27: invalid UTF-8 (byte 0xFF)
wipelet-expand: $name:13: not a JSON object with a \"src\" string: control character in a string (column 21)"

# Very long lines: a definition of 200000 fields on one line, in both forms;
# and one nested too deeply, which is a clean parse error.
long=$(awk 'BEGIN { printf "struct L { "; for (i = 0; i < 200000; i++) printf "f%d: u8, ", i; printf "}" }')
printf '%s' "$long" >"$tmp/long.rs"
out=$("$cli" --derive on-drop "$tmp/long.rs" 2>"$errfile")
status=$?
result single-long-line "$status" 0 "${out:0:24} ... ${out: -59}" \
  "impl Drop for L { fn dro ... # [doc (hidden)] impl :: wipelet :: WipeletOnDrop for L { }" \
  "$(cat "$errfile")" ''
printf '{"id": 1, "src": "%s"}\n%s\n' "$long" "$good" >"$tmp/long.jsonl"
"$cli" --batch "$tmp/long.jsonl" --derive parse >"$tmp/out" 2>"$errfile"
status=$?
out=$(awk 'NR == 1 { print substr($0, 1, 59) } NR > 1' "$tmp/out")
result batch-long-line "$status" 0 "$out" '{"id": 1, "mode": "parse", "kind": "ok", "out": "struct L {
{"id": "ok", "mode": "parse", "kind": "ok", "out": "struct A ;"}' "$(cat "$errfile")" ''
deep=$(awk 'BEGIN { printf "struct D { a: "; for (i = 0; i < 100000; i++) printf "["; printf "u8"; for (i = 0; i < 100000; i++) printf "]"; printf " }" }')
input=$deep
expect deep-nesting 2 '' '1:271: nesting is too deep' --derive wipelet -

# ---- The whole-file form ----------------------------------------------------

# Inline modules nested 10000 deep: entered without recursion.
awk 'BEGIN { for (i = 0; i < 10000; i++) printf "mod m%d {\n", i
             printf "#[derive(WipeletOnDrop)] struct Deep;\n"
             for (i = 0; i < 10000; i++) printf "}\n" }' >"$tmp/deep.rs"
out=$(cd "$tmp" && "$cli" --plain deep.rs 2>"$errfile")
status=$?
first=$(printf '%s\n' "$out" | head -1)
result deep-modules "$status" 0 "${first:0:43} ... ${first: -28} | $(printf '%s\n' "$out" | sed -n 2p)" \
  "// #[derive(WipeletOnDrop)] struct m0::m1:: ... m9999::Deep at deep.rs:10001 | impl Drop for Deep {" \
  "$(cat "$errfile")" ''

# A body of 500000 attributed statements with no `;` between them, after
# derive lists nested 300000 deep in a macro: each searched once, not again
# from every statement or list within.
awk 'BEGIN { printf "fn f() {\nm! { "
             for (i = 0; i < 300000; i++) printf "derive("
             printf "Wipelet"
             for (i = 0; i < 300000; i++) printf ")"
             printf " }\n"
             for (i = 0; i < 500000; i++) printf "#[allow(unused)] a%d\n", i
             printf "#[derive(WipeletOnDrop)] struct Last;\n}\n" }' >"$tmp/many.rs"
out=$(cd "$tmp" && "$cli" --plain many.rs 2>"$errfile")
result many-attributed-statements "$?" 0 "$(printf '%s\n' "$out" | head -1)" \
  "// #[derive(WipeletOnDrop)] struct f::Last at many.rs:500003" \
  "$(cat "$errfile")" \
  'many.rs:2:2100006: not expanded: derive(Wipelet) inside an invocation of `m!`: the macro decides what reaches the derive'

# Several files: a bad one does not stop the others, and the worst outcome
# decides the exit status. Inputs are read first, then expanded.
printf '#[derive(WipeletOnDrop)]\nstruct A(u8);\n' >"$tmp/a.rs"
printf '#[derive(Wipelet)]\nunion U { a: u8 }\n' >"$tmp/u.rs"
printf '// \xff\n' >"$tmp/bad.rs"
"$cli" --plain "$tmp/u.rs" "$tmp/missing.rs" "$tmp/bad.rs" "$tmp/a.rs" >"$tmp/out" 2>"$errfile"
result files-keep-going "$?" 1 "$(head -1 "$tmp/out")" "// #[derive(WipeletOnDrop)] struct A at $tmp/a.rs:2" \
  "$(cat "$errfile")" "wipelet-expand: cannot read $tmp/missing.rs: No such file or directory
$tmp/bad.rs:1:4: invalid UTF-8 (byte 0xFF)
$tmp/u.rs:1:10: Unsupported untagged union Union { union_token: union, fields: FieldsNamed { named: [Field { ident: a, ty: u8 }] } }"

# A directory: every .rs file under it, in name order; other files left.
mkdir -p "$tmp/tree/sub"
printf '#[derive(WipeletOnDrop)]\nstruct B(u8);\n' >"$tmp/tree/sub/b.rs"
cp "$tmp/a.rs" "$tmp/tree/a.rs"
printf 'not rust\n' >"$tmp/tree/notes.txt"
# Each named by its real path: on Windows (under wine) with its drive.
drive=
[ -n "${WIPELET_UNDER_WINE:-}" ] && drive=Z:
"$cli" --plain "$tmp/tree" >"$tmp/out" 2>"$errfile"
status=$?
out=$(grep '^//' "$tmp/out")
result directory "$status" 0 "$out" "// #[derive(WipeletOnDrop)] struct A at $drive$tmp/tree/a.rs:2
// #[derive(WipeletOnDrop)] struct B at $drive$tmp/tree/sub/b.rs:2" "$(cat "$errfile")" ''

# A file that fails to lex beside a missing one: both in the JSON errors,
# and no table for them in the Markdown report.
printf 'fn f( {\n#[derive(Wipelet)] struct S(u8);\n' >"$tmp/x.rs"
"$cli" --report --json "$tmp/x.rs" "$tmp/missing.rs" >"$tmp/out" 2>/dev/null
result report-json-errors "$?" 1 "$(sed 1,2d "$tmp/out")" " \"types\": [],
 \"not_expanded\": [],
 \"notes\": [],
 \"unset_cfg\": [],
 \"errors\": [
  {\"file\": \"$tmp/x.rs\", \"line\": 1, \"column\": 7, \"message\": \"cannot parse string into token stream\"},
  {\"file\": \"$tmp/missing.rs\", \"line\": null, \"column\": null, \"message\": \"cannot read: No such file or directory\"}
 ]}" '' ''
(cd "$tmp" && "$cli" --report missing.rs) >"$tmp/out" 2>/dev/null
result report-markdown-unreadable "$?" 1 "$(sed 1,2d "$tmp/out")" "No struct, enum or union derives Wipelet or WipeletOnDrop in the inputs that could be read.

## Errors

| location   | error                                  |
|------------|----------------------------------------|
| missing.rs | cannot read: No such file or directory |" '' ''

# Standard input, with a shebang line the compiler would pass over.
input='#!/usr/bin/env rust-script
#[derive(WipeletOnDrop)] struct S;'
expect file-from-stdin 0 '// #[derive(WipeletOnDrop)] struct S at <stdin>:2
impl Drop for S {
    fn drop(&mut self) {
        use ::wipelet::__internal::AssertWipelet;
        use ::wipelet::__internal::AssertWipeletOnDrop;
        match self {
            #[allow(unused_variables, unused_assignments)]
            S => {}
            _ => {}
        }
    }
}
#[doc(hidden)]
impl ::wipelet::WipeletOnDrop for S {}' '' --plain -

# Without rustfmt on PATH the layout is the plain one; with it, rustfmt's.
# The layout changes nothing else: over a fixture with errors, each run
# gives the plain run's messages and exit status.
fixture=$(dirname "$0")/testdata/errors.rs
plain=$("$cli" --plain "$fixture" 2>"$tmp/plain.err")
plain_status=$?
plain_err=$(cat "$tmp/plain.err")
result plain-layout-reports-errors "$plain_status" 2 "$(grep -c '^// #\[derive' <<<"$plain")" 2 \
  "$(wc -l <"$tmp/plain.err")" 7
# The compiler the CLI asks for the host's cfgs, kept when PATH is narrowed
# (under wine the check hands the Windows program its own).
rustc_env=()
[ -z "${WIPELET_UNDER_WINE:-}" ] && rustc_env=(RUSTC="$(command -v rustc)")
# layout_case NAME WANT_STDOUT ENV...: the CLI over the fixture, without
# --plain, in the given environment.
layout_case() {
  local name=$1 want=$2 out status
  shift 2
  out=$(env "${rustc_env[@]}" "$@" "$cli" "$fixture" 2>"$errfile")
  status=$?
  result "$name" "$status" "$plain_status" "$out" "$want" "$(cat "$errfile")" "$plain_err"
}
mkdir "$tmp/bin"
layout_case no-rustfmt-plain-layout "$plain" PATH="$tmp/bin"
# rustfmt is run with these arguments over the comments and tokens; when it
# fails, the plain layout stands in. (A Windows program under wine runs
# neither the shell stand-in nor Linux's rustfmt.)
if [ -n "${WIPELET_UNDER_WINE:-}" ]; then
  echo "SKIPPED: rustfmt-child, rustfmt-fails-plain-layout, rustfmt-layout: a Windows program under wine runs neither the shell stand-in nor Linux's rustfmt"
else
  printf '#!/bin/sh\necho "args: $*"\nwhile IFS= read -r line; do echo "$line"; done\n' >"$tmp/bin/rustfmt"
  chmod +x "$tmp/bin/rustfmt"
  out=$(printf '#[derive(WipeletOnDrop)] struct S;' | RUSTC=$(command -v rustc) PATH=$tmp/bin "$cli" - 2>"$errfile")
  result rustfmt-child "$?" 0 "$out" 'args: --edition 2021 --emit stdout
// #[derive(WipeletOnDrop)] struct S at <stdin>:1
impl Drop for S { fn drop (& mut self) { use :: wipelet :: __internal :: AssertWipelet ; use :: wipelet :: __internal :: AssertWipeletOnDrop ; match self { # [allow (unused_variables , unused_assignments)] S => { } _ => { } } } } # [doc (hidden)] impl :: wipelet :: WipeletOnDrop for S { }' \
    "$(cat "$errfile")" ''
  printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/rustfmt"
  layout_case rustfmt-fails-plain-layout "$plain" PATH="$tmp/bin"
  if command -v rustfmt >/dev/null; then
    layout_case rustfmt-layout \
      "$(printf '%s\n' "$plain" | rustfmt --edition 2021 --emit stdout)" PATH="$PATH"
  else
    echo "SKIPPED: rustfmt-layout: no rustfmt on PATH"
  fi
fi

# A cfg value is read with the compiler's escapes: `"\x61b"` is `ab`, so
# under feature `ab` the field is there (and wiped), and `"\u{61}c"` is `ac`.
printf '#[derive(Wipelet)]\nstruct S {\n    #[cfg(feature = "\\x61b")]\n    k: u8,\n    #[cfg(feature = "\\u{61}c")]\n    j: u8,\n    m: u8,\n}\n' >"$tmp/escaped_cfg.rs"
out=$("$cli" --plain --cfg 'feature="ab"' "$tmp/escaped_cfg.rs" 2>"$errfile")
result cfg-value-escapes "$?" 0 "$(grep -o 'S { [a-z, ]* }' <<<"$out")" 'S { k, m }' "$(cat "$errfile")" ''

echo "cli: $passes passed, $failures failed"
[ "$failures" = 0 ]
