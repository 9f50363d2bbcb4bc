#!/usr/bin/env bash
# `cargo wipelet` as a user gets it: installed with `cargo install --path cli`
# into a scratch root, then run through cargo over the fixture workspace in
# cli/tests/workspace (two crates: a library with nested, non-mod.rs,
# `#[path]` and inline modules, and a binary; types in function bodies,
# blocks and impls, cfg and cfg_attr, a renamed import, derives in macros, a
# file that fails to lex). Outputs are compared with the golden files in
# cli/tests/cargo_wipelet/, the JSON field by field;
# `--bless` rewrites them (review the diff).
#
#   cli/tests/cargo_wipelet_test.sh [--bless]
set -u
bless=0
[ "${1:-}" = --bless ] && bless=1
cd "$(dirname "$0")/../.."
repo=$(pwd)
golden=$repo/cli/tests/cargo_wipelet
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
passes=0

fail() {
  failures=$((failures + 1))
  printf 'FAIL %s\n' "$*"
}

# The build is kept between runs in target/, the installed programs are not.
if ! CARGO_TARGET_DIR=$repo/target/cli-install cargo install --quiet --offline \
  --path cli --root "$tmp/root" 2>"$tmp/install.log"; then
  cat "$tmp/install.log"
  echo "cargo wipelet: 0 passed, 1 failed"
  exit 1
fi
export PATH=$tmp/root/bin:$PATH
[ -x "$tmp/root/bin/cargo-wipelet" ] && [ -x "$tmp/root/bin/wipelet-expand" ] ||
  fail "cargo install did not install both programs"

# run NAME DIR ARGS...: stdout, then the stderr and exit status, as one text.
run() {
  local name=$1 dir=$2 out status
  shift 2
  out=$(cd "$dir" && cargo wipelet "$@" 2>"$tmp/err")
  status=$?
  printf '%s\n---- stderr (exit status %s)\n' "$out" "$status"
  grep -v 'resolver' "$tmp/err"
}

# check_golden FILE TEXT
check_golden() {
  if [ "$bless" = 1 ]; then
    printf '%s\n' "$2" >"$golden/$1"
    echo "blessed $1"
  elif [ -f "$golden/$1" ] && [ "$(cat "$golden/$1")" = "$2" ]; then
    passes=$((passes + 1))
  else
    fail "$1"
    diff -u "$golden/$1" <(printf '%s\n' "$2") | head -40
  fi
}

# check_equal NAME ACTUAL WANT
check_equal() {
  if [ "$2" = "$3" ]; then
    passes=$((passes + 1))
  else
    fail "$1"
    diff -u <(printf '%s\n' "$3") <(printf '%s\n' "$2") | head -20
  fi
}

ws=$repo/cli/tests/workspace

# ---- The whole workspace, in each form --------------------------------------

check_golden report.md "$(run report "$ws" report)"
check_golden expand.rs "$(run expand "$ws" expand --plain)"

(cd "$ws" && cargo wipelet report --json >"$tmp/report.json" 2>/dev/null)
check_equal report-json-status "$?" 2
if [ "$bless" = 1 ]; then
  cp "$tmp/report.json" "$golden/report.json"
elif python3 - "$golden/report.json" "$tmp/report.json" <<'PY'; then
import json, sys

def walk(want, got, at, out):
    if type(want) != type(got):
        out.append(f"{at}: {json.dumps(got)} (want {json.dumps(want)})")
    elif isinstance(want, dict):
        for k in want.keys() | got.keys():
            if k not in got:
                out.append(f"{at}.{k}: missing")
            elif k not in want:
                out.append(f"{at}.{k}: not expected")
            else:
                walk(want[k], got[k], f"{at}.{k}", out)
    elif isinstance(want, list):
        if len(want) != len(got):
            out.append(f"{at}: {len(got)} elements (want {len(want)})")
        for i, (w, g) in enumerate(zip(want, got)):
            walk(w, g, f"{at}[{i}]", out)
    elif want != got:
        out.append(f"{at}: {json.dumps(got)} (want {json.dumps(want)})")

with open(sys.argv[1]) as f:
    want = json.load(f)
with open(sys.argv[2]) as f:
    got = json.load(f)
problems = []
walk(want, got, "report", problems)
for p in problems:
    print("  " + p)
sys.exit(1 if problems else 0)
PY
  passes=$((passes + 1))
else
  fail "report.json: the fields above differ from cli/tests/cargo_wipelet/report.json"
fi

# ---- Choosing packages and targets -----------------------------------------
#
# One row per choice: the directory run in, the arguments, and the files
# the report's types and errors come from (relative to the workspace root,
# wherever cargo wipelet runs, so that a baseline holds from any folder).

files_of() {
  python3 -c 'import json, sys
r = json.load(sys.stdin)
print(" ".join(sorted({t["file"] for t in r["types"] + r["errors"] + r["not_expanded"]})))'
}
choice() {
  local name=$1 dir=$2 want=$3
  shift 3
  local got
  got=$(cd "$dir" && cargo wipelet report --json "$@" 2>/dev/null | files_of)
  check_equal "choice $name" "$got" "$want"
}
keys_files='keys/src/broken.rs keys/src/inline/deep.rs keys/src/lib.rs keys/src/platform/helper.rs keys/src/platform/unix_impl.rs keys/src/session.rs keys/src/session/nonce.rs keys/src/store/disk.rs keys/src/store/mod.rs'
choice package "$ws" "$keys_files" -p keys
choice manifest-path "$repo" "$keys_files" \
  --manifest-path cli/tests/workspace/keys/Cargo.toml
choice nearest-manifest "$ws/keys/src/store" "$keys_files"
choice lib "$ws" "$keys_files" --lib
choice bin "$ws" "tool/src/args.rs tool/src/main.rs" --bin tool
choice all-targets "$ws/tool" "tool/examples/demo.rs tool/src/args.rs tool/src/main.rs" --all-targets
choice workspace "$ws/tool" "$keys_files tool/src/args.rs tool/src/main.rs" --workspace

out=$(cd "$ws" && cargo wipelet report --bin nothing 2>&1)
check_equal "unknown bin" "$?:$out" "1:cargo-wipelet: no binary target named \`nothing\`"
out=$(cd "$ws" && cargo wipelet report -p nothing 2>&1)
check_equal "unknown package" "$?:$out" "1:cargo-wipelet: package \`nothing\` is not a member of the workspace"
out=$(cd "$ws" && cargo wipelet --help 2>/dev/null)
check_equal "help" "$?:$(head -1 <<<"$out")" "0:usage: cargo wipelet expand [--plain] [OPTIONS]"
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' cli/Cargo.toml)
check_equal "version" "$(cargo wipelet --version 2>&1)" "cargo-wipelet $version"

# ---- --check against a baseline --------------------------------------------
#
# The keys crate copied, its baseline written, then one change of each kind
# made; each must come out as one line, failing or for information.

cp -r "$ws" "$tmp/ws"
rm "$tmp/ws/keys/src/broken.rs"
sed -i '/^mod broken;$/d' "$tmp/ws/keys/src/lib.rs"
(cd "$tmp/ws" && cargo wipelet report -p keys --json >"$tmp/baseline.json" 2>/dev/null)
out=$(cd "$tmp/ws" && cargo wipelet report -p keys --check "$tmp/baseline.json" 2>&1)
check_equal "check unchanged" "$?:$out" "0:wipelet audit: no changes from $tmp/baseline.json"
cd "$tmp/ws/keys/src"
# A type stops deriving.
sed -i '/^#\[derive(Wipelet)\]$/d' store/disk.rs
# A field becomes skipped, and a bound changes.
sed -i 's/^    nonce: \[u8; 12\],/    #[wipelet(skip)]\n    nonce: [u8; 12],/; s/"K: Wipelet"/"K: Wipelet + Clone"/' session.rs
# A new skipped field, and an inferred bound gone.
sed -i 's/^    value: T,/    value: u64,\n    #[wipelet(skip)]\n    marker: core::marker::PhantomData<T>,/' session/nonce.rs
# A variant becomes skipped.
sed -i 's/^    Plain(Vec<u8>),/    #[wipelet(skip)]\n    Plain(Vec<u8>),/' store/mod.rs
# For information only: a new wiped field, and a type moved down.
sed -i 's/^    secret: Vec<u8>,/    secret: Vec<u8>,\n    salt: [u8; 16],/' lib.rs
sed -i '1i\// moved\n' platform/helper.rs
cd "$repo"
check_golden check.txt "$(cd "$tmp/ws" && cargo wipelet report -p keys --check "$tmp/baseline.json" 2>&1 |
  sed "s#$tmp#TMP#g"; echo "exit status ${PIPESTATUS[0]}")"
# Only information: exit 0.
(cd "$tmp/ws" && cargo wipelet report -p keys --json >"$tmp/now.json" 2>/dev/null)
sed -i 's/^    salt: \[u8; 16\],/    salt: [u8; 16], pepper: u8,/' "$tmp/ws/keys/src/lib.rs"
out=$(cd "$tmp/ws" && cargo wipelet report -p keys --check "$tmp/now.json" 2>&1)
check_equal "check info only" "$?:$out" "0:info: keys/src/lib.rs:26 Renamed.pepper: new field, wiped
wipelet audit: 0 change(s) fail the check, 1 for information (baseline $tmp/now.json)"
printf 'not json' >"$tmp/bad.json"
out=$(cd "$tmp/ws" && cargo wipelet report -p keys --check "$tmp/bad.json" 2>&1)
check_equal "check bad baseline" "$?:$out" "1:cargo-wipelet: $tmp/bad.json: expected a value (offset 0)"
# Escapes are read as strictly as in the batch form's JSON lines.
for bad in '{"x": "\ud800"}|lone surrogate escape (offset 7)' \
  '{"x": "\u-001"}|invalid \u escape (offset 9)'; do
  printf '%s' "${bad%%|*}" >"$tmp/bad.json"
  out=$(cd "$tmp/ws" && cargo wipelet report -p keys --check "$tmp/bad.json" 2>&1)
  check_equal "check bad escape ${bad%%|*}" "$?:$out" "1:cargo-wipelet: $tmp/bad.json: ${bad#*|}"
done

echo "cargo wipelet: $passes passed, $failures failed"
[ "$failures" = 0 ]
