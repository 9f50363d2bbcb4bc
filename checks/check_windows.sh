#!/usr/bin/env bash
# The core and the CLI on Windows, built with mingw-w64 and run under wine:
#   1. the core's unit tests (GoogleTest built from Debian's sources), the
#      corpus tests on a decompressed copy of the corpus;
#   2. the batch form over the corpus, byte for byte the native output;
#   3. the CLI's own tests (cli_test.sh, file_forms_test.sh and the corpus
#      comparison) against the same golden files as on Linux;
#   4. the cargo-wipelet package built by Debian's cargo 1.63 for
#      x86_64-pc-windows-gnu, its wipelet-expand over the same golden files.
# Stood in by checks/windows/standins.cpp: rustc (`--print cfg` and `-vV`
# as the native compiler answered them), `cargo metadata`, rustfmt, c++
# and ar.
# What cannot run here is named at the end: a Windows cargo (so
# cargo_wipelet_test.sh), nightly Rust for Windows (nightly_check.py), a
# Windows rustc to load the derive, and MSVC.
#
#   checks/check_windows.sh        build folders build-windows/, build/ and
#                                  target/windows-gnu/ in the repository
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
target=x86_64-pc-windows-gnu
triple=X86_64_PC_WINDOWS_GNU # as cargo names it in a variable
mingw=x86_64-w64-mingw32
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
jobs=${NUM_JOBS:-4}
failures=0
passes=0

for tool in "$mingw-g++-posix" "$mingw-ar" "$wine" /usr/bin/cargo /usr/bin/rustc; do
  command -v "$tool" >/dev/null || {
    echo "windows: $tool is missing (g++-mingw-w64-x86-64, wine64, cargo, rustc)"
    exit 1
  }
done
for dir in /usr/src/googletest /usr/lib/rustlib/$target; do
  [ -d "$dir" ] || {
    echo "windows: $dir is missing (googletest, libstd-rust-dev-windows)"
    exit 1
  }
done

tmp=$(mktemp -d)
# A wine configuration of its own, away from the repository (its drive
# links lead to /), its server stopped at the end.
export WINEPREFIX=$tmp/wine WINEDEBUG=-all
cleanup() {
  [ -n "${WIPELET_KEEP:-}" ] && { echo "kept $tmp"; return; }
  "$(dirname "$wine")/wineserver" -k 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

outcome() {
  if [ "$1" = 0 ]; then
    passes=$((passes + 1))
    echo "---- windows: $2: passed"
  else
    failures=$((failures + 1))
    echo "---- windows: $2: FAILED"
  fi
}

# winpath PATH: a path of this machine as wine's Windows programs see it.
winpath() { sed 's#/#\\#g; s#^#Z:#' <<<"$1"; }

# wrap NAME EXE: a command that runs EXE under wine, for the tests that take
# a program to run.
wrap() {
  mkdir -p "$tmp/bin"
  printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$2" >"$tmp/bin/$1"
  chmod +x "$tmp/bin/$1"
  echo "$tmp/bin/$1"
}

echo "windows: building with mingw-w64 into build-windows/"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=checks/windows/mingw-w64.cmake \
  -DWIPELET_GTEST_SOURCE=/usr/src/googletest -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build build-windows --parallel "$jobs" \
    --target core_tests wipelet-expand rust-tokens >/dev/null
built=$?
outcome $built "the core, its unit tests and the CLI built for Windows"
[ $built = 0 ] || exit 1
# The stand-ins for cargo, rustc, rustfmt, c++ and ar, each in a folder of
# its own.
"$mingw-g++-posix" -O2 -static -o "$tmp/standins.exe" checks/windows/standins.cpp || {
  echo "windows: the stand-ins do not build"
  exit 1
}
for tool in cargo rustc rustfmt c++ ar; do
  mkdir -p "$tmp/$tool"
  cp "$tmp/standins.exe" "$tmp/$tool/$tool.exe"
done
# No Windows rustc runs here: the stand-in rustc.exe, on the Windows PATH
# (WINEPATH) as a user's rustc.exe is, answers `rustc --print cfg` (the
# host's, and the one target the golden files name) and `rustc -vV` as the
# compiler the native tests run printed them, so that the reports are the
# native golden files byte for byte. A RUSTC of this machine would name no
# Windows program: it is dropped.
native_rustc=${RUSTC:-rustc}
unset RUSTC
answers=$tmp/rustc-answers
mkdir -p "$answers"
"$native_rustc" --print cfg >"$answers/cfg" && "$native_rustc" -vV >"$answers/version" &&
  "$native_rustc" --print cfg --target x86_64-unknown-linux-gnu \
    >"$answers/cfg-x86_64-unknown-linux-gnu" || {
  echo "windows: $native_rustc --print cfg fails: no answers for the rustc stand-in"
  exit 1
}
export WIPELET_RUSTC_ANSWERS=$(winpath "$answers")
export WINEPATH=$(winpath "$tmp/rustc")

cmake -S . -B build >/dev/null && cmake --build build --parallel "$jobs" \
  --target wipelet-expand >/dev/null || {
  echo "windows: the native wipelet-expand does not build"
  exit 1
}

corpus=$(checks/corpus_path.sh)
if [ -f "$corpus" ]; then
  case $corpus in
    *.xz) xz -dc "$corpus" >"$tmp/corpus.jsonl" ;;
    *) cp "$corpus" "$tmp/corpus.jsonl" ;;
  esac
else
  echo "SKIPPED: windows: the corpus tests (batch form, file form, the core's corpus test): no corpus at $corpus"
fi

WIPELET_CORPUS=$tmp/corpus.jsonl "$wine" build-windows/core_tests.exe --gtest_brief=1
outcome $? "the core's unit tests under wine"

if [ -f "$corpus" ]; then
  build/wipelet-expand --batch "$tmp/corpus.jsonl" >"$tmp/native.jsonl" &&
    "$wine" build-windows/wipelet-expand.exe --batch "$tmp/corpus.jsonl" >"$tmp/windows.jsonl" &&
    cmp "$tmp/native.jsonl" "$tmp/windows.jsonl"
  outcome $? "the batch form over the corpus, byte for byte the native output"
fi

cli=$(wrap wipelet-expand "$repo/build-windows/wipelet-expand.exe")
tokens=$(wrap rust-tokens "$repo/build-windows/rust-tokens.exe")
WIPELET_UNDER_WINE=1 bash cli/tests/cli_test.sh "$cli"
outcome $? "cli_test.sh under wine"
bash cli/tests/file_forms_test.sh "$cli"
outcome $? "file_forms_test.sh under wine"
if [ -f "$corpus" ]; then
  python3 cli/tests/file_form_corpus_test.py "$cli" "$tokens"
  outcome $? "file_form_corpus_test.py under wine"
fi

# Names the wide API must carry: UTF-8 arguments and folders as UTF-16, and
# a path past 260 characters, opened in its `\\?\` form (wine has no such
# limit, so this shows that form right, not the limit lifted); the report
# is the golden one but for the name.
export LC_ALL=C.UTF-8 # wine reads the arguments as UTF-8
long=$(printf 'folder-%02d-of-forty-characters-each-----/' $(seq 8))
# names_test EXE WHO: both names through one program.
names_test() {
  local name got
  for name in "dossier é/clé ünï.rs" "${long}items.rs"; do
    mkdir -p "$tmp/names/$(dirname "$name")"
    cp cli/tests/testdata/items.rs "$tmp/names/$name"
    got=$(cd "$tmp/names" && "$wine" "$1" --report --json "$(dirname "$name")")
    [ "$got" = "$(sed "s#cli/tests/testdata/items.rs#$name#" cli/tests/testdata/items.report.json)" ]
    outcome $? "$2: a folder and file named ${name:0:24}... (${#name} characters)"
  done
}
names_test "$repo/build-windows/wipelet-expand.exe" "CMake's wipelet-expand.exe"

# A baseline written on Windows checks on Linux without changes.
"$wine" build-windows/wipelet-expand.exe --report --json cli/tests/testdata >"$tmp/baseline.json" 2>/dev/null
out=$(build/wipelet-expand --report --check "$tmp/baseline.json" cli/tests/testdata 2>/dev/null)
[ "$out" = "wipelet audit: no changes from $tmp/baseline.json" ]
outcome $? "a baseline written on Windows, checked on Linux: no changes"

# The compiler as a Windows user may name it instead: RUSTC as a Windows
# path, with `.exe` or without, and nothing on PATH; with no compiler at
# all, a target's cfgs cannot be learnt and the message says what was run.
for rustc in "$tmp/rustc/rustc.exe" "$tmp/rustc/rustc"; do
  got=$(WINEPATH= RUSTC=$(winpath "$rustc") "$wine" build-windows/wipelet-expand.exe \
    --report --json cli/tests/testdata/items.rs 2>&1)
  [ "$got" = "$(cat cli/tests/testdata/items.report.json)" ]
  outcome $? "RUSTC naming ${rustc##*/} by a Windows path, no rustc on PATH: the golden report"
done
got=$(WINEPATH= "$wine" build-windows/wipelet-expand.exe --target x86_64-unknown-linux-gnu \
  --report cli/tests/testdata/items.rs 2>&1)
status=$?
[ "$status" = 1 ] && [ "$got" = "wipelet-expand: cannot run rustc: not found on PATH" ]
outcome $? "no rustc on PATH: the target's cfgs not learnt, rustc named"

# rustfmt as a child process: its arguments, the source through a
# temporary file as its standard input, its output read back; the same
# bytes as the native program gives with the same stand-in.
mkdir -p "$tmp/rustfmt-sh"
printf '#!/bin/sh\necho "args: $*"\nexec %s\n' "$(command -v cat)" >"$tmp/rustfmt-sh/rustfmt"
chmod +x "$tmp/rustfmt-sh/rustfmt"
input='#[derive(WipeletOnDrop)] struct S;'
[ "$(printf '%s' "$input" | WINEPATH=$(winpath "$tmp/rustfmt") \
  "$wine" build-windows/wipelet-expand.exe - | od -c)" = \
  "$(printf '%s' "$input" | PATH=$tmp/rustfmt-sh build/wipelet-expand - | od -c)" ]
outcome $? "rustfmt run by the Windows program, the output the native one"

# The derive for Windows GNU: its build script run with a windows-gnu
# target (as cargo runs it for a proc macro on a Windows GNU host, the
# tools named per target), then the proc-macro DLL linked by rustc 1.63 for
# that target from what the script tells cargo. The C++ runtime is the
# shared libstdc++ unless the target feature crt-static asks for it static.
echo "windows: the derive's build script for $target"
CARGO_TARGET_DIR=target/windows-gnu RUSTC=/usr/bin/rustc /usr/bin/cargo build --quiet \
  --offline -p wipelet-derive
script=$(ls -t target/windows-gnu/debug/build/wipelet-derive-*/build-script-build 2>/dev/null | head -1)
# The target's features as rustc has them (crt-static is never among them
# for windows-gnu, neither on 1.63 nor later), and with crt-static added.
features=$(/usr/bin/rustc --print cfg --target $target | sed -n 's/^target_feature="\(.*\)"$/\1/p' |
  paste -sd, -)
for features in "$features" "crt-static,$features"; do
  out=$tmp/derive-shared
  [[ $features == *crt-static* ]] && out=$tmp/derive-static
  mkdir -p "$out"
  env -i PATH="/usr/bin:/bin" OUT_DIR="$out" CARGO_MANIFEST_DIR="$repo" TARGET=$target \
    HOST=$target NUM_JOBS="$jobs" PROFILE=debug OPT_LEVEL=0 DEBUG=false \
    CARGO_CFG_TARGET_OS=windows CARGO_CFG_TARGET_ENV=gnu CARGO_CFG_TARGET_FAMILY=windows \
    CARGO_CFG_TARGET_FEATURE=$features CXX_$target=$mingw-g++-posix AR_$target=$mingw-ar \
    "$script" >"$out/stdout" 2>&1
  ran=$?
  link=()
  while IFS= read -r line; do
    case $line in
      cargo:rustc-link-search=*) link+=(-L "${line#*=}") ;;
      cargo:rustc-link-lib=*) link+=(-l "${line#*=}") ;;
      cargo:rustc-link-arg=*) link+=(-C "link-arg=${line#*=}") ;;
    esac
  done <"$out/stdout"
  static=()
  want_runtime=libstdc++-6.dll
  if [[ $features == *crt-static* ]]; then
    static=(-C target-feature=+crt-static)
    want_runtime=
  fi
  [ "$ran" = 0 ] && [ -n "$script" ] && /usr/bin/rustc --crate-name wipelet_derive --edition 2021 \
    --crate-type proc-macro --extern proc_macro --target $target -C linker=$mingw-gcc-posix \
    "${static[@]}" --out-dir "$out" src/lib.rs "${link[@]}" &&
    runtime=$("$mingw-objdump" -p "$out/wipelet_derive.dll" | sed -n 's/^\tDLL Name: \(lib.*\.dll\)$/\1/p' |
      tr '\n' ' ' | sed 's/ $//') &&
    [ "$runtime" = "$want_runtime" ]
  status=$?
  if [ $status != 0 ]; then
    grep -v rerun-if "$out/stdout" | tail -5
    echo "C++ runtime DLLs imported: ${runtime:-none} (want ${want_runtime:-none})"
  fi
  outcome $status "the proc-macro DLL for $target linked by rustc 1.63, target features $features"
done

# The build scripts as a Windows GNU host compiles and runs them: built by
# rustc 1.63 for the target; the derive's run under wine with stand-ins
# for `c++` and `ar` (checks/windows/standins.cpp), from a folder whose
# name is not ASCII, given as Windows paths, with cargo's jobserver as it
# names it on Windows. It must archive the core, having compiled each unit
# without -fPIC and found each source the unit includes.
echo "windows: the build scripts built for $target and run under wine"
mkdir -p "$tmp/dossier é" "$tmp/script-out"
ln -s "$repo" "$tmp/dossier é/wipelet-derive"
CARGO_PKG_NAME=cargo-wipelet CARGO_PKG_VERSION=0 /usr/bin/rustc --edition 2021 \
    --target $target -C linker=$mingw-gcc-posix cli/build.rs -o "$tmp/cli-build-script.exe" &&
  CARGO_PKG_NAME=wipelet-derive CARGO_PKG_VERSION=0 /usr/bin/rustc --edition 2021 \
    --target $target -C linker=$mingw-gcc-posix build_script/build.rs -o "$tmp/build-script.exe" &&
  env OUT_DIR="$(winpath "$tmp/script-out")" \
    CARGO_MANIFEST_DIR="$(winpath "$tmp/dossier é/wipelet-derive")" TARGET=$target HOST=$target \
    NUM_JOBS="$jobs" PROFILE=debug OPT_LEVEL=0 DEBUG=false CARGO_CFG_TARGET_OS=windows \
    CARGO_CFG_TARGET_ENV=gnu CARGO_CFG_TARGET_FAMILY=windows CARGO_CFG_TARGET_FEATURE=sse2 \
    CARGO_MAKEFLAGS="-j --jobserver-auth=__rust_jobserver_semaphore_1" \
    CXX="$(winpath "$tmp/c++/c++.exe")" AR="$(winpath "$tmp/ar/ar.exe")" \
    WIPELET_STANDIN_LOG="$(winpath "$tmp/script-out/tools.log")" \
    "$wine" "$tmp/build-script.exe" >"$tmp/script-out/stdout" 2>&1 &&
  [ -f "$tmp/script-out/libwipelet_core.a" ] &&
  grep -qxF "cargo:rustc-link-search=native=$(winpath "$tmp/script-out")" "$tmp/script-out/stdout" &&
  LC_ALL=C grep -q '^c++ .* -c ' "$tmp/script-out/tools.log" && ! LC_ALL=C grep -q -- '-fPIC' "$tmp/script-out/tools.log"
status=$?
[ $status = 0 ] || grep -v rerun-if "$tmp/script-out/stdout" | tail -5
outcome $status "the build script run by Windows from a folder named dossier é"

# The programs link the shared C++ runtime, as a user's build does: wine
# finds mingw's DLLs through WINEPATH.
echo "windows: cargo-wipelet built by cargo 1.63 for $target into target/windows-gnu/"
(cd cli && env CXX_${target//-/_}=$mingw-g++-posix AR_${target//-/_}=$mingw-ar \
  CARGO_TARGET_${triple}_LINKER=$mingw-gcc-posix \
  CARGO_TARGET_DIR="$repo/target/windows-gnu" RUSTC=/usr/bin/rustc \
  /usr/bin/cargo build --quiet --offline --release --target $target)
outcome $? "cargo-wipelet built for $target"
release=$repo/target/windows-gnu/$target/release
dlls="$(winpath "/usr/lib/gcc/$mingw/12-posix");$(winpath "/usr/$mingw/lib");$WINEPATH"
if [ -f "$release/wipelet-expand.exe" ]; then
  WINEPATH=$dlls bash cli/tests/file_forms_test.sh "$(wrap cargo-built-expand "$release/wipelet-expand.exe")"
  outcome $? "the cargo-built wipelet-expand.exe: file_forms_test.sh under wine"
  WINEPATH=$dlls names_test "$release/wipelet-expand.exe" "the cargo-built wipelet-expand.exe"
fi

# cargo-wipelet.exe over the fixture workspace, `cargo metadata` answered by
# a stand-in found on PATH with what cargo records here, its paths made
# Windows paths (drive letter, `\`): the report must be the Linux one, and
# the Linux report a baseline without changes.
if [ -f "$release/cargo-wipelet.exe" ]; then
  # windows_metadata DIR: what cargo metadata prints for the crate in DIR,
  # its paths made Windows paths.
  windows_metadata() {
    (cd "$1" && cargo metadata --offline --format-version 1 --no-deps) | python3 -c '
import json, sys
def windows(v):
    if isinstance(v, str) and v.startswith("/"):
        return "Z:" + v.replace("/", "\\")
    if isinstance(v, list):
        return [windows(x) for x in v]
    if isinstance(v, dict):
        return {k: windows(x) for k, x in v.items()}
    return v
json.dump(windows(json.load(sys.stdin)), sys.stdout)'
  }
  windows_metadata cli/tests/workspace >"$tmp/metadata.json"
  golden=cli/tests/cargo_wipelet
  # run_cargo_wipelet DIR ARGS...: `cargo wipelet ARGS...` run in DIR.
  run_cargo_wipelet() {
    local dir=$1
    shift
    (cd "$dir" && env -u CARGO WIPELET_METADATA="${metadata:-$tmp/metadata.json}" \
      WINEPATH="$(winpath "$tmp/cargo");$dlls" \
      "$wine" "$release/cargo-wipelet.exe" wipelet "$@" 2>"$tmp/err")
  }
  ws=cli/tests/workspace
  report=$(run_cargo_wipelet $ws report)
  [ "$report" = "$(sed '/^---- stderr/,$d' "$golden/report.md")" ]
  outcome $? "cargo-wipelet.exe report: the Linux report from Windows paths"
  run_cargo_wipelet $ws report --json >"$tmp/report.json"
  python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))' \
    "$tmp/report.json" "$golden/report.json"
  outcome $? "cargo-wipelet.exe report --json: the Linux JSON"
  out=$(run_cargo_wipelet $ws report --check "$repo/$golden/report.json"; cat "$tmp/err")
  [[ "$out" == "wipelet audit: no changes from "* ]]
  outcome $? "cargo-wipelet.exe --check: a baseline written on Linux, unchanged"
  # A `cargo.exe` in the working directory is not the one run: cargo comes
  # from PATH.
  mkdir -p "$tmp/elsewhere"
  printf 'int main() { return 1; }\n' >"$tmp/elsewhere/not_cargo.c"
  "$mingw-gcc-posix" -o "$tmp/elsewhere/cargo.exe" "$tmp/elsewhere/not_cargo.c" &&
    report=$(run_cargo_wipelet "$tmp/elsewhere" report --workspace \
      --manifest-path "$repo/$ws/Cargo.toml")
  [ "$report" = "$(sed '/^---- stderr/,$d' "$golden/report.md")" ]
  outcome $? "cargo-wipelet.exe runs the cargo on PATH, not one in the working directory"
  # `#[path = "sub\\inner.rs"]`: a Windows path, followed and shown with `/`.
  mkdir -p "$tmp/backslash/src/sub"
  printf '[package]\nname = "backslash"\nversion = "0.0.0"\n[lib]\npath = "src/lib.rs"\n' \
    >"$tmp/backslash/Cargo.toml"
  printf '#[path = "sub\\\\inner.rs"]\nmod inner;\n' >"$tmp/backslash/src/lib.rs"
  printf '#[derive(WipeletOnDrop)]\npub struct Inner(u8);\n' >"$tmp/backslash/src/sub/inner.rs"
  windows_metadata "$tmp/backslash" >"$tmp/backslash.json"
  files=$(metadata=$tmp/backslash.json run_cargo_wipelet "$tmp/backslash" report --json |
    python3 -c 'import json, sys; print(" ".join(t["file"] for t in json.load(sys.stdin)["types"]))')
  [ "$files" = "src/sub/inner.rs" ]
  outcome $? "cargo-wipelet.exe follows a #[path] with \\ and shows it with /"
fi

echo "windows: not run here: cargo_wipelet_test.sh (no cargo for Windows runs" \
  "under wine), nightly_check.py (no nightly Rust for Windows), the derive" \
  "loaded by a Windows rustc, and MSVC (no headers or libraries here)"
echo "windows: $passes passed, $failures failed"
[ "$failures" = 0 ]
