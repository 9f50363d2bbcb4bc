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
  out=$(cd "$dir" && cargo wipelet "$@" --target x86_64-unknown-linux-gnu 2>"$tmp/err")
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

(cd "$ws" && cargo wipelet report --json --target x86_64-unknown-linux-gnu \
  >"$tmp/report.json" 2>/dev/null)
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
keys_files='keys/src/broken.rs keys/src/in_fn.rs keys/src/inline/deep.rs keys/src/lib.rs keys/src/more.rs keys/src/platform/helper.rs keys/src/platform/unix_impl.rs keys/src/session.rs keys/src/session/inner/deeper.rs keys/src/session/nonce.rs keys/src/store/disk.rs keys/src/store/mod.rs keys/src/sys_unix.rs'
choice package "$ws" "$keys_files" -p keys
choice manifest-path "$repo" "$keys_files" \
  --manifest-path cli/tests/workspace/keys/Cargo.toml
choice nearest-manifest "$ws/keys/src/store" "$keys_files"
choice lib "$ws" "$keys_files" --lib
choice bin "$ws" "tool/src/args.rs tool/src/main.rs" --bin tool
choice all-targets "$ws/tool" "tool/examples/demo.rs tool/src/args.rs tool/src/main.rs" --all-targets
choice workspace "$ws/tool" "$keys_files tool/src/args.rs tool/src/main.rs" --workspace

out=$(cd "$ws" && cargo wipelet report --bin nothing 2>&1)
check_equal "unknown bin" "$?:$out" "1:cargo-wipelet: no binary target named \`nothing\` (binaries: \`tool\`)"
out=$(cd "$ws" && cargo wipelet report -p nothing 2>&1)
check_equal "unknown package" "$?:$out" "1:cargo-wipelet: package \`nothing\` is not a member of the workspace (members: \`keys\`, \`tool\`)"
out=$(cd "$ws" && cargo wipelet report --lib -p tool 2>&1)
check_equal "no library" "$?:$out" "1:cargo-wipelet: no library target in \`tool\` (binaries: \`tool\`)"
# A valued option as the last argument is a usage error, not a read past
# the arguments.
for opt in --check --manifest-path -p --package --bin --features --target --cfg; do
  out=$(cd "$ws" && cargo wipelet report "$opt" 2>&1 | head -1)
  check_equal "value missing $opt" "$?:$out" "0:cargo-wipelet: \`$opt\` needs a value"
done
out=$(cd "$ws" && cargo wipelet report --check >/dev/null 2>&1)
check_equal "value missing status" "$?" 1
# Features as cargo resolves them: `tool` asks for keys' `zeroize`, so the
# workspace has it and `keys` alone does not, unless asked.
optional() {
  (cd "$ws" && cargo wipelet report --json "$@" 2>/dev/null) |
    python3 -c 'import json, sys
print(any(t["name"] == "Optional" for t in json.load(sys.stdin)["types"]))'
}
check_equal "feature from a dependent" "$(optional --workspace)" True
check_equal "feature not asked" "$(optional -p keys)" False
check_equal "feature asked" "$(optional -p keys --features zeroize)" True
check_equal "feature asked by package" "$(optional -p keys --features keys/zeroize)" True
# `dep/feat` of an optional dependency outside the workspace turns the
# dependency, and so its implicit feature, on.
mkdir -p "$tmp/opt/src" "$tmp/helper/src"
printf '[package]\nname = "helper"\nversion = "0.0.0"\n[features]\nx = []\n' >"$tmp/helper/Cargo.toml"
: >"$tmp/helper/src/lib.rs"
printf '[package]\nname = "opt"\nversion = "0.0.0"\nedition = "2021"\n[workspace]\n[dependencies]\nhelper = { path = "../helper", optional = true }\n' >"$tmp/opt/Cargo.toml"
printf '#[cfg_attr(feature = "helper", derive(Wipelet))]\npub struct WithHelper(u8);\n' >"$tmp/opt/src/lib.rs"
with_helper() {
  (cd "$tmp/opt" && cargo wipelet report --json "$@" 2>/dev/null) |
    python3 -c 'import json, sys; print(len(json.load(sys.stdin)["types"]))'
}
check_equal "optional dependency off" "$(with_helper)" 0
check_equal "optional dependency by dep/feat" "$(with_helper --features helper/x)" 1
out=$(cd "$ws" && cargo wipelet report -p keys --features nosuch 2>&1)
check_equal "unknown feature" "$?:$out" "1:cargo-wipelet: none of the selected packages has the feature \`nosuch\`"
out=$(cd "$ws" && cargo wipelet --help 2>/dev/null)
check_equal "help" "$?:$(head -1 <<<"$out")" "0:usage: cargo wipelet expand [--plain] [OPTIONS]"
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' cli/Cargo.toml)
check_equal "version" "$(cargo wipelet --version 2>&1)" "cargo-wipelet $version"

# ---- The report against the compiled program ------------------------------
#
# cli/tests/configured is built and run with its default features and with
# `extra` on; the program prints which fields its derives wiped. For each
# configuration the report must list exactly those fields, each with that
# status, the drop option where the program wiped on drop, and, for a type
# the program shows the bounds of, the parameters its derive bounds. The
# build script sets `fast_path` and `wide_keys`: passed with --cfg, and
# listed as unset without, `wide_keys` too where a `cfg_attr` false on
# `fast_path` guards it.

# Built from a copy, so that no lockfile is left in the tree; the copy
# names the derive, the runtime and the test helper it includes by their
# place in the repository.
configured=$tmp/configured
cp -r "$repo/cli/tests/configured" "$configured"
sed -i "s#\"\\.\\./\\.\\./\\.\\.#\"$repo#" "$configured/Cargo.toml"
sed -i "s#\"\\.\\./\\.\\./\\.\\./\\.\\.#\"$repo#" "$configured/src/main.rs"
compare_run() {
  local name=$1
  shift
  if ! (cd "$configured" && CARGO_TARGET_DIR=$repo/target/cli-configured \
    cargo run --quiet --offline "$@" >"$tmp/ran.txt" 2>"$tmp/ran.err"); then
    fail "compiled $name: cargo run failed"
    tail -20 "$tmp/ran.err"
    return
  fi
  (cd "$configured" && cargo wipelet report --json --build-scripts "$@" \
    >"$tmp/configured.json" 2>/dev/null)
  if python3 - "$tmp/ran.txt" "$tmp/configured.json" <<'PY'; then
import json, sys

ran = {}
for line in open(sys.argv[1]):
    name, what = line.rsplit(None, 1)
    ran[name] = what
report = json.load(open(sys.argv[2]))
said = {}
for t in report["types"]:
    for f in t.get("fields", []):
        said[t["name"] + "." + f["name"]] = f["status"]
    for v in t.get("variants", []):
        for f in v["fields"]:
            said[t["name"] + "::" + v["name"] + "." + f["name"]] = f["status"]
    if t.get("inferred_bounds"):
        said[t["name"] + " bounds"] = ",".join(
            sorted(b.split(":")[0] for b in t["inferred_bounds"]))
    if t["name"] == "Dropped":
        said["Dropped drop"] = "true" if t["options"]["drop"] else "false"
want = {k: {"wiped": "wiped", "kept": "skipped"}.get(v, v) for k, v in ran.items()}
problems = [f"  {k}: report {said.get(k, 'absent')}, program {want.get(k, 'absent')}"
            for k in sorted(want.keys() | said.keys()) if said.get(k) != want.get(k)]
print("\n".join(problems))
sys.exit(1 if problems else 0)
PY
    passes=$((passes + 1))
  else
    fail "compiled $name: the report and the program differ"
  fi
}
compare_run default-features
compare_run extra --features extra
# Without --build-scripts: the build script's name is listed where it is
# read, and its file as not read; `--cfg` sets the name.
summary() {
  (cd "$configured" && cargo wipelet report --json "$@" 2>/dev/null) | python3 -c '
import json, sys
r = json.load(sys.stdin)
print(" ".join(sorted({u["name"] + "@" + u["guarding"] for u in r["unset_cfg"]})),
      [n["derive"] for n in r["not_expanded"]],
      [f["name"] for t in r["types"] if t["name"] == "Keys" for f in t["fields"]][-2:])'
}
check_equal "build script unseen" "$(summary)" "fast_path@code in main fast_path@field Keys.fast fast_path@field Keys.skipped_by_script wide_keys@field Keys.skipped_by_script ['include!'] ['skipped_by_script', 'plain']"
check_equal "build script cfg given" "$(summary --cfg fast_path)" "wide_keys@field Keys.skipped_by_script ['include!'] ['fast', 'plain']"
check_equal "build script cfgs given" "$(summary --cfg fast_path --cfg wide_keys)" " ['include!'] ['fast', 'plain']"
(cd "$configured" && cargo wipelet report --json --build-scripts >"$tmp/scripts.json" 2>/dev/null)
out=$(cd "$configured" && cargo wipelet report --check "$tmp/scripts.json" 2>&1)
check_equal "baseline with build scripts" "$?:$out" "1:cargo-wipelet: the baseline $tmp/scripts.json: not comparable: it was written under another configuration: build scripts run (here not: --build-scripts)"
out=$(cd "$configured" && cargo wipelet report --build-scripts --check "$tmp/scripts.json" 2>&1)
check_equal "check with build scripts" "$?:$out" "0:wipelet audit: no changes from $tmp/scripts.json"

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
# A skip inside a macro: a change of every type it makes, in every file.
sed -i 's/^        pub struct \$name(Vec<u8>);/        pub struct $name(#[wipelet(skip)] Vec<u8>);/' lib.rs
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
check_equal "check info only" "$?:$out" "0:info: keys/src/lib.rs:34 Renamed.pepper: new field, wiped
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

# A baseline of the whole workspace checks what is chosen now, and only
# that: one package, or the package of a member's folder.
cp -r "$ws" "$tmp/ws2"
rm "$tmp/ws2/keys/src/broken.rs"
sed -i '/^mod broken;$/d' "$tmp/ws2/keys/src/lib.rs"
w2=$tmp/ws2
(cd "$w2" && cargo wipelet report --json >"$tmp/whole.json" 2>/dev/null)
out=$(cd "$w2" && cargo wipelet report -p tool --check "$tmp/whole.json" 2>&1)
check_equal "check one package of a whole baseline" "$?:$out" "0:wipelet audit: no changes from $tmp/whole.json"
out=$(cd "$w2/tool/src" && cargo wipelet report --check "$tmp/whole.json" 2>&1)
check_equal "check from a member's folder" "$?:$out" "0:wipelet audit: no changes from $tmp/whole.json"

# A baseline that does not compare is one error, exit 1, saying why.
not_comparable() {
  local name=$1 baseline=$2 want=$3
  shift 3
  out=$(cd "$w2" && cargo wipelet report --check "$baseline" "$@" 2>&1)
  check_equal "baseline $name" "$?:$out" "1:cargo-wipelet: the baseline $baseline: $want"
}
python3 - "$tmp/whole.json" "$tmp" <<'PY'
import json, sys
whole = json.load(open(sys.argv[1]))
def write(name, change):
    r = json.loads(json.dumps(whole))
    change(r)
    json.dump(r, open(f"{sys.argv[2]}/{name}.json", "w"))
write("bogus", lambda r: r["types"][0]["fields"][0].update(status="bogus"))
write("nameless", lambda r: r["types"][1].pop("name"))
write("elsewhere", lambda r: r.update(workspace={"members": ["other"]}))
write("expand-form", lambda r: r.update(form="wipelet-expand"))
write("old", lambda r: r.pop("format"))
PY
first=$(python3 -c 'import json, sys; t = json.load(open(sys.argv[1]))["types"][0]; print(t["name"], t["fields"][0]["name"])' "$tmp/whole.json")
not_comparable "unknown status" "$tmp/bogus.json" "types[0] (${first% *}): field \`${first#* }\` has the unknown status \`bogus\` (wiped or skipped)"
not_comparable "malformed entry" "$tmp/nameless.json" 'types[1]: a type needs "name", "file" and "derives"'
not_comparable "other workspace" "$tmp/elsewhere.json" "not comparable: it comes from another workspace (members other; here keys, tool)"
not_comparable "other form" "$tmp/expand-form.json" "not comparable: it was written by \`wipelet-expand\`, this is \`cargo wipelet\`"
not_comparable "no format" "$tmp/old.json" "not comparable: it has no format version: written by an older release; write it again"
# `keys` alone is built without the feature `tool` asks of it.
not_comparable "other features" "$tmp/whole.json" "not comparable: it was written under another configuration: features of keys zeroize (here none)" -p keys
not_comparable "other profile" "$tmp/whole.json" "not comparable: it was written under another configuration: profile dev (here release)" --release

# Removing `drop` fails: the type no longer wipes when dropped.
sed -i 's/^#\[wipelet(bound = "K: Wipelet")\]$/#[wipelet(bound = "K: Wipelet", drop)]/' "$w2/keys/src/session.rs"
(cd "$w2" && cargo wipelet report --json >"$tmp/with-drop.json" 2>/dev/null)
sed -i 's/^#\[wipelet(bound = "K: Wipelet", drop)\]$/#[wipelet(bound = "K: Wipelet")]/' "$w2/keys/src/session.rs"
out=$(cd "$w2" && cargo wipelet report --check "$tmp/with-drop.json" 2>&1)
check_equal "drop removed fails" "$?:$out" "3:keys/src/session.rs:5 session::Session: drop option removed
wipelet audit: 1 change(s) fail the check, 0 for information (baseline $tmp/with-drop.json)"

# An input with an error fails the check though nothing changed.
(cd "$ws" && cargo wipelet report --json >"$tmp/broken.json" 2>/dev/null)
(cd "$ws" && cargo wipelet report --check "$tmp/broken.json" >/dev/null 2>&1)
check_equal "check with an error in an input" "$?" 2

# Module trees the compiler refuses: circular `#[path]` modules, a missing
# module file (exit 1, after a file that does not lex too).
mkdir -p "$tmp/cyc/src"
printf '[package]\nname = "cyc"\nversion = "0.0.0"\nedition = "2021"\n[workspace]\n' >"$tmp/cyc/Cargo.toml"
printf 'mod oops;\n#[path = "a.rs"]\nmod a;\n' >"$tmp/cyc/src/lib.rs"
printf 'fn f( {\n' >"$tmp/cyc/src/oops.rs"
printf '#[path = "b.rs"]\nmod b;\n' >"$tmp/cyc/src/a.rs"
printf '#[path = "a.rs"]\nmod a;\n' >"$tmp/cyc/src/b.rs"
out=$(cd "$tmp/cyc" && cargo wipelet report --json 2>&1 >/dev/null)
check_equal "circular modules" "$?:$out" "1:src/oops.rs:1:7: cannot parse string into token stream
src/b.rs:2:5: circular modules: src/a.rs -> src/b.rs -> src/a.rs
cargo-wipelet: no struct, enum or union derives Wipelet or WipeletOnDrop in 3 files"
printf 'mod gone;\nmod oops;\n' >"$tmp/cyc/src/lib.rs"
out=$(cd "$tmp/cyc" && cargo wipelet report 2>&1 >/dev/null)
check_equal "missing module file" "$?:$out" "1:src/lib.rs:1:5: file not found for module \`gone\` (looked for src/gone.rs or src/gone/mod.rs)
src/oops.rs:1:7: cannot parse string into token stream
cargo-wipelet: no struct, enum or union derives Wipelet or WipeletOnDrop in 1 files"

# Types of one path told apart by their cfg predicates: two `const _`
# blocks, each with its `Hidden`, swapped in the file, are the same types.
mkdir -p "$tmp/twins/src"
printf '[package]\nname = "twins"\nversion = "0.0.0"\nedition = "2021"\n[workspace]\n' >"$tmp/twins/Cargo.toml"
cat >"$tmp/twins/src/lib.rs" <<'RS'
#[cfg(unix)]
const _: () = {
    #[derive(Wipelet)]
    struct Hidden { #[wipelet(skip)] a: u8 }
};
#[cfg(target_pointer_width = "64")]
const _: () = {
    #[derive(Wipelet)]
    struct Hidden { a: u8 }
};
RS
(cd "$tmp/twins" && cargo wipelet report --json --target x86_64-unknown-linux-gnu >"$tmp/twins.json" 2>/dev/null)
python3 - "$tmp/twins/src/lib.rs" <<'PY'
import sys
lines = open(sys.argv[1]).read().splitlines(True)
open(sys.argv[1], "w").writelines(lines[5:] + lines[:5])
PY
out=$(cd "$tmp/twins" && cargo wipelet report --target x86_64-unknown-linux-gnu --check "$tmp/twins.json" 2>&1)
check_equal "twins matched by cfg" "$?:$(tail -1 <<<"$out")" "0:wipelet audit: 0 change(s) fail the check, 2 for information (baseline $tmp/twins.json)"

# Whose derive: ours through the package's renamed dependency, by import
# or by path; another crate's of the same name is a note, not a type.
mkdir -p "$tmp/whose/src"
printf '[package]\nname = "whose"\nversion = "0.0.0"\nedition = "2021"\n[workspace]\n[dependencies]\nwl = { package = "wipelet-derive", path = "%s" }\n' "$repo" >"$tmp/whose/Cargo.toml"
cat >"$tmp/whose/src/lib.rs" <<'RS'
use not_ours::Wipelet;
use wl::WipeletOnDrop;
#[derive(Wipelet)]
struct Theirs(u8);
#[derive(WipeletOnDrop)]
struct Mine(u8);
#[derive(wl::WipeletOnDrop)]
struct Pathed(u8);
#[derive(other::WipeletOnDrop)]
struct Elsewhere(u8);
mod local {
    pub use wl::WipeletOnDrop;
}
#[derive(local::WipeletOnDrop)]
struct ThroughModule(u8);
RS
got=$(cd "$tmp/whose" && cargo wipelet report --json 2>/dev/null | python3 -c 'import json, sys
r = json.load(sys.stdin)
print(" ".join(t["name"] for t in r["types"]), len(r["notes"]))')
check_equal "whose derive" "$got" "Mine Pathed ThroughModule 2"

# A module whose file only a build script's cfg picks is not read, and
# said so; with that cfg given, it is read.
mkdir -p "$tmp/pick/src"
printf '[package]\nname = "pick"\nversion = "0.0.0"\nedition = "2021"\n[workspace]\n' >"$tmp/pick/Cargo.toml"
printf '#[cfg_attr(backend_a, path = "a.rs")]\nmod backend;\n' >"$tmp/pick/src/lib.rs"
printf '#[derive(Wipelet)]\nstruct InA(u8);\n' >"$tmp/pick/src/a.rs"
picked() {
  (cd "$tmp/pick" && cargo wipelet report --json "$@" 2>/dev/null
   echo "exit $?") | python3 -c 'import json, sys
text = sys.stdin.read()
r = json.loads(text[:text.rindex("exit")])
print(text.split()[-1], [t["name"] for t in r["types"]], [n["derive"] for n in r["not_expanded"]])'
}
check_equal "module file by an unset cfg" "$(picked)" "0 [] ['mod backend']"
check_equal "module file by a given cfg" "$(picked --cfg backend_a)" "0 ['backend::InA'] []"

# Each target is lexed under its edition: `#kind#value` is three tokens in
# 2018, a reserved prefix in 2021.
mkdir -p "$tmp/old/src"
printf '[package]\nname = "old"\nversion = "0.0.0"\nedition = "2018"\n[workspace]\n' >"$tmp/old/Cargo.toml"
printf '#[derive(Wipelet)]\nstruct Kept(u8);\nfn f() { quote! { #name = #kind#value }; }\n' >"$tmp/old/src/lib.rs"
out=$(cd "$tmp/old" && cargo wipelet report --json 2>&1 >/dev/null)
check_equal "edition 2018" "$?:$out" "0:"
sed -i 's/2018/2021/' "$tmp/old/Cargo.toml"
out=$(cd "$tmp/old" && cargo wipelet report --json 2>&1 >/dev/null)
check_equal "edition 2021" "$?:$out" "2:src/lib.rs:3:28: cannot parse string into token stream"

# ---- Published crates ------------------------------------------------------
#
# The source trees of the crates Debian packages (librust-*-dev, in
# /usr/share/cargo/registry; .ci/run installs a few): the compiler builds
# each, so the audit of each must find no error.

registry=${WIPELET_CRATE_SOURCES:-/usr/share/cargo/registry}
crates=$(ls -d "$registry"/*/ 2>/dev/null)
if [ -z "$crates" ]; then
  echo "SKIPPED: published crates: no crate sources in $registry"
else
  bad=
  count=0
  for c in $crates; do
    count=$((count + 1))
    if ! cargo wipelet report --json --all-targets --manifest-path "$c/Cargo.toml" \
      >/dev/null 2>"$tmp/crate.err"; then
      bad="$bad
$(basename "$c"): $(grep -v '^cargo-wipelet: no struct' "$tmp/crate.err" | head -3)"
    fi
  done
  check_equal "published crates ($count)" "$bad" ""
fi

echo "cargo wipelet: $passes passed, $failures failed"
[ "$failures" = 0 ]
