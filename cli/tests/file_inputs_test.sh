#!/usr/bin/env bash
# wipelet-expand over folders and under a configuration: each file once by
# its real path (a symbolic link loop walked once), cargo's build folders
# left out, names without `./`, one line for the files without derives; a
# baseline checked only over what was read; `--cfg` deciding a name the
# configuration does not know.
#
#   cli/tests/file_inputs_test.sh CLI
set -u
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
passes=0

check() {
  if [ "$2" = "$3" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL $1"
    diff -u <(printf '%s\n' "$3") <(printf '%s\n' "$2") | head -20
  fi
}

# The files a JSON report's types come from.
files() {
  python3 -c 'import json, sys
print(" ".join(t["file"] for t in json.load(sys.stdin)["types"]))'
}

mkdir -p "$tmp/tree/sub" "$tmp/tree/target/debug"
cd "$tmp/tree"
printf '#[derive(Wipelet)]\nstruct A(u8);\n' >a.rs
printf '#[derive(Wipelet)]\nstruct B(u8);\n' >sub/b.rs
printf 'fn plain() {}\n' >sub/c.rs
printf 'fn other() {}\n' >sub/d.rs
printf '[package]\nname = "tree"\n' >Cargo.toml
printf '#[derive(Wipelet)]\nstruct Built(u8);\n' >target/debug/out.rs
ln -s .. sub/loop

out=$("$cli" --report --json . 2>"$tmp/err" | files)
check "folder: each file once, no build folder, no ./" "$out" "a.rs sub/b.rs"
check "folder: one line for the files without derives" "$(cat "$tmp/err")" \
  "wipelet-expand: .: 2 of 4 files without derives of ours"
check "folder: the same names from ./" "$("$cli" --report --json ./ 2>/dev/null | files)" "a.rs sub/b.rs"

# A baseline of the whole folder checks one of its files: the others are
# not compared.
"$cli" --report --json . >"$tmp/base.json" 2>/dev/null
out=$("$cli" --report --check "$tmp/base.json" sub/b.rs 2>&1)
check "check: only what was read" "$?:$out" "0:wipelet audit: no changes from $tmp/base.json"
out=$("$cli" --report --check "$tmp/base.json" sub 2>&1 | tail -1)
check "check: a folder read" "$out" "wipelet audit: no changes from $tmp/base.json"

# A name the configuration does not decide is unset and listed; `--cfg`
# decides it.
printf '#[derive(Wipelet)]\nstruct F {\n    #[cfg(feature = "x")]\n    only_x: u8,\n    always: u8,\n}\n' >"$tmp/f.rs"
fields() {
  "$cli" --report --json "$@" "$tmp/f.rs" 2>/dev/null | python3 -c 'import json, sys
r = json.load(sys.stdin)
print([f["name"] for f in r["types"][0]["fields"]], [u["name"] for u in r["unset_cfg"]])'
}
check "cfg: undecided name unset and listed" "$(fields)" "['always'] ['feature=\"x\"']"
check "cfg: --cfg decides it" "$(fields --cfg 'feature="x"')" "['only_x', 'always'] []"
check "cfg: a decided name is not listed" "$(fields --cfg 'feature="y"')" "['always'] []"
out=$("$cli" --report --cfg 'bad name' "$tmp/f.rs" 2>&1)
check "cfg: a malformed --cfg" "$?:$out" "1:wipelet-expand: \`--cfg bad name\`: expected NAME or NAME=\"VALUE\""

# Nesting beyond the bound is an error at the attribute, not a deep stack.
python3 -c 'n = 100000
print("#[derive(Wipelet)]\nstruct Deep {\n    #[cfg(" + "all(" * n + ")" * n + ")]\n    a: u8,\n    #[cfg_attr(" + "all(), cfg_attr(" * n + "all(), wipelet(skip)" + ")" * n + ")]\n    b: u8,\n}")' >"$tmp/deep.rs"
out=$("$cli" --report --json "$tmp/deep.rs" 2>&1 >/dev/null)
check "cfg: nesting bounded" "$?:$out" "2:$tmp/deep.rs:3:5: malformed \`cfg\` attribute input
$tmp/deep.rs:5:5: malformed \`cfg_attr\` attribute input"

echo "file inputs: $passes passed, $failures failed"
[ "$failures" = 0 ]
