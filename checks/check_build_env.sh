#!/usr/bin/env bash
# Checks, through cargo, how the build script picks its tools and flags:
#   - a per-target variable wins over the plain one, the hyphenated triple
#     over the underscored one, HOST_ over the plain one (for a proc macro
#     the target is the host);
#   - a compiler or archiver that cannot run fails the build with a message
#     naming the variable it came from;
#   - changing any of them reruns the build script (all cases share one
#     target directory, so a stale result would show);
#   - with CXX="ccache c++", a second clean build compiles nothing again;
#   - for an MSVC target, cl and lib get their own flags (checked with
#     stand-ins, by running the build script directly), and a failing cl's
#     standard output, where cl writes its errors, is shown;
#   - cargo's OPT_LEVEL (a build-override in a user's profile) picks the
#     compiler's optimisation level, for g++, clang and cl;
#   - -flto in CXXFLAGS or in CXX builds and links, with g++ and with clang;
#   - the core builds without a warning at -O2 -Wall -Wextra, g++ and clang;
#   - a failing compiler's or archiver's standard output is shown; a
#     missing compiler's error says how to get one;
#   - under a jobserver of two tokens (make -j2 running cargo build, or a
#     named pipe) at most two compilers run at once, and the token taken is
#     given back; without one, several at once up to NUM_JOBS; at cargo
#     build -j2 the two units take about the same compiler time;
#   - the core's sources build alone and all in one unit (no name at file
#     scope clashes, whatever units NUM_JOBS makes);
#   - touching the Rust shim, a unit test, a test helper header or test
#     data compiles no C++, in the derive or the CLI; touching a core
#     header does.
# Usage: checks/check_build_env.sh  (from anywhere; needs cargo and c++;
# the g++, clang++ and make cases are skipped without them)
set -u
cd "$(dirname "$0")/.."
host=$(rustc -vV | sed -n 's/^host: //p')
host_u=${host//-/_}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
target=${CARGO_TARGET_DIR:-target/build}/env-check
failures=0

# Stand-in compilers that record their arguments in their own logs, then
# run c++; and a launcher that records and runs its arguments, as ccache does.
for w in wrap_a wrap_b; do
  printf '#!/bin/sh\necho "$*" >>"%s/%s.log"\nexec c++ "$@"\n' "$tmp" "$w" >"$tmp/$w"
done
printf '#!/bin/sh\necho "$*" >>"%s/launch.log"\nexec "$@"\n' "$tmp" >"$tmp/launch"
chmod +x "$tmp/wrap_a" "$tmp/wrap_b" "$tmp/launch"
bogus=$tmp/no-such-tool

# check NAME WANT(ok|fail) WANT_TEXT [VAR=VALUE...]: builds the crate with
# the given environment; on failure, WANT_TEXT must be in cargo's output.
check() {
  local name=$1 want=$2 text=$3
  shift 3
  rm -f "$tmp"/*.log
  if env "$@" cargo build --lib --offline --quiet --target-dir "$target" >"$tmp/out" 2>&1; then
    got=ok
  else
    got=fail
  fi
  if [ "$got" != "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$tmp/out"; }; then
    failures=$((failures + 1))
    printf 'FAIL %s: build %s (want %s%s)\n' "$name" "$got" "$want" "${text:+, with \"$text\"}"
    sed 's/^/  | /' "$tmp/out" | tail -15
    return 1
  fi
  printf 'ok   %s\n' "$name"
}

# called NAME WRAPPER [ARG]: the wrapper ran (and was given ARG), or a failure.
called() {
  if [ ! -s "$tmp/$2.log" ] || { [ -n "${3:-}" ] && ! grep -qF -- "$3" "$tmp/$2.log"; }; then
    failures=$((failures + 1))
    printf 'FAIL %s: %s was not called%s\n' "$1" "$2" "${3:+ with $3}"
  fi
}

unset CXX HOST_CXX CXXFLAGS HOST_CXXFLAGS AR HOST_AR CXXSTDLIB HOST_CXXSTDLIB

# Any sources may share a unit, whatever NUM_JOBS: the core must build in
# any company (checks/check_unit_names.sh).
if checks/check_unit_names.sh >"$tmp/names" 2>&1; then
  echo "ok   the core's sources build alone and all in one unit, both orders"
else
  failures=$((failures + 1))
  echo "FAIL the core's sources in other units:"
  sed 's/^/  | /' "$tmp/names"
fi

check "bogus HOST_CXX is named" fail "(from HOST_CXX)" HOST_CXX="$bogus"
check "a missing compiler: what the crate builds" fail "builds a C++17 core" HOST_CXX="$bogus"
check "a missing compiler: how to get one" fail "apt-get install g++" HOST_CXX="$bogus"
check "bogus CXX_$host_u is named over a good CXX" fail "(from CXX_$host_u)" \
  CXX=c++ "CXX_$host_u=$bogus"
check "bogus HOST_AR is named" fail "(from HOST_AR)" HOST_AR="$bogus"

check "CXX_$host_u wins over a bogus CXX" ok "" CXX="$bogus" "CXX_$host_u=$tmp/wrap_a" &&
  called "CXX_$host_u" wrap_a
check "CXX_$host wins over CXX_$host_u" ok "" "CXX_$host_u=$bogus" "CXX_$host=$tmp/wrap_b" &&
  called "CXX_$host" wrap_b
check "HOST_CXX wins over CXX; CXXFLAGS_$host_u over CXXFLAGS" ok "" \
  CXX="$bogus" HOST_CXX="$tmp/wrap_a" CXXFLAGS=-wl-bogus-flag "CXXFLAGS_$host_u=-DWL_FLAG_SEEN" &&
  called "CXXFLAGS_$host_u" wrap_a -DWL_FLAG_SEEN
check "a launcher and its compiler in one variable" ok "" HOST_CXX="$tmp/launch c++" &&
  called "HOST_CXX with a launcher" launch "c++ -std=c++17"
check "CXXSTDLIB names the runtime linked" fail "wl_no_such_runtime" CXXSTDLIB=wl_no_such_runtime
check "HOST_CXXSTDLIB wins over CXXSTDLIB" ok "" HOST_CXXSTDLIB=stdc++ CXXSTDLIB=wl_no_such_runtime

# Stand-ins that fail with their message on standard output, as cl and lib do.
printf '#!/bin/sh\necho "wl-stand-in compiler: error C2059"\nexit 2\n' >"$tmp/bad_cxx"
printf '#!/bin/sh\necho "wl-stand-in archiver: error LNK1104"\nexit 2\n' >"$tmp/bad_ar"
chmod +x "$tmp/bad_cxx" "$tmp/bad_ar"
check "a failing compiler's standard output is shown" fail "wl-stand-in compiler: error C2059" \
  HOST_CXX="$tmp/bad_cxx"
check "a failing archiver's standard output is shown" fail "wl-stand-in archiver: error LNK1104" \
  HOST_AR="$tmp/bad_ar"

# no_warning NAME [VAR=VALUE...]: builds, and fails on any warning cargo
# shows (--quiet would hide the build script's).
no_warning() {
  local name=$1
  shift
  if env "$@" cargo build --lib --offline --target-dir "$target" >"$tmp/out" 2>&1 &&
    ! grep -q 'warning' "$tmp/out"; then
    printf 'ok   %s\n' "$name"
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n' "$name"
    sed 's/^/  | /' "$tmp/out" | tail -15
  fi
}

# Distribution flags: link-time optimisation, strict warnings.
for cxx in g++ clang++; do
  if ! command -v "$cxx" >/dev/null; then
    echo "SKIPPED: $cxx cases: $cxx is not installed"
    continue
  fi
  lto=-flto=auto
  [ "$cxx" = clang++ ] && lto=-flto=thin
  check "$cxx, CXXFLAGS=\"-O2 $lto\" builds and links" ok "" CXX="$cxx" CXXFLAGS="-O2 $lto"
  check "$cxx, CXXFLAGS=-flto builds and links" ok "" CXX="$cxx" CXXFLAGS=-flto
  check "$cxx, CXX=\"$cxx -flto\" builds and links" ok "" CXX="$cxx -flto"
  no_warning "$cxx -O2 -Wall -Wextra: no warning" CXX="$cxx" CXXFLAGS="-O2 -Wall -Wextra"
done

# OPT_LEVEL from a user's profile: a crate that depends on the derive, with
# a build-override in each profile; every compile must get its level.
user=$tmp/user
mkdir -p "$user/src"
printf '[package]\nname = "wl-opt-user"\nversion = "0.0.0"\nedition = "2021"\n[dependencies]\nwipelet-derive = { path = "%s" }\n[profile.dev.build-override]\nopt-level = 3\n[profile.release.build-override]\nopt-level = 2\n' \
  "$PWD" >"$user/Cargo.toml"
echo 'pub use wipelet_derive::Wipelet;' >"$user/src/lib.rs"
for profile in dev release; do
  want=-O3
  args=(build --offline --quiet --manifest-path "$user/Cargo.toml" --target-dir "$target/user")
  if [ "$profile" = release ]; then
    want=-O2
    args+=(--release)
  fi
  rm -f "$tmp/wrap_a.log"
  if env CXX="$tmp/wrap_a" cargo "${args[@]}" >"$tmp/out" 2>&1 && [ -s "$tmp/wrap_a.log" ] &&
    ! grep -qv -- " $want " "$tmp/wrap_a.log"; then
    printf 'ok   [profile.%s.build-override] opt-level reaches the compiler: %s\n' "$profile" "$want"
  else
    failures=$((failures + 1))
    printf 'FAIL [profile.%s.build-override]: not every compile had %s\n' "$profile" "$want"
    sed 's/^/  | /' "$tmp/out" "$tmp/wrap_a.log" 2>/dev/null | tail -8
  fi
done

# max_at_once FILE: the most intervals ("START END" lines) that overlap.
max_at_once() {
  awk '{ print $1, 1; print $2, -1 }' "$1" | sort -k1,1n -k2,2n |
    awk '{ n += $2; if (n > m) m = n } END { print m + 0 }'
}

# A compiler stand-in that records when each compile starts and ends, and
# the compiler's processor time (user and system, from `times`).
printf '#!/bin/sh\ncase " $* " in *" -c "*) ;; *) exec c++ "$@" ;; esac\nstart=$(date +%%s%%N)\nc++ "$@"\nstatus=$?\nend=$(date +%%s%%N)\ntimes >"%s/cpu.$$"\necho "$start $end $(tail -1 "%s/cpu.$$")" >>"%s/times.log"\nexit $status\n' \
  "$tmp" "$tmp" "$tmp" >"$tmp/timed"
chmod +x "$tmp/timed"

# Under make -j2, cargo runs with make's two tokens and NUM_JOBS at the
# machine's count of cores, for which the script plans many units.
if command -v make >/dev/null; then
  printf 'all:\n\t+cargo build --lib --offline --quiet --target-dir "%s"\n' "$target" >"$tmp/Makefile"
  rm -rf "$target" "$tmp/times.log"
  if env -u MAKEFLAGS -u CARGO_MAKEFLAGS -u MFLAGS CXX="$tmp/timed" make -s -j2 -C "$PWD" -f "$tmp/Makefile" >"$tmp/out" 2>&1; then
    units=$(wc -l <"$tmp/times.log")
    most=$(max_at_once "$tmp/times.log")
    if [ "$units" -gt 2 ] && [ "$most" -le 2 ] &&
      grep -q 'wipelet-derive: jobserver: pipe' "$target"/debug/build/wipelet-derive-*/output; then
      printf 'ok   make -j2: %s units, at most %s compilers at once\n' "$units" "$most"
    else
      failures=$((failures + 1))
      printf 'FAIL make -j2: %s units, %s compilers at once (want more than 2 units, at most 2 at once, through the pipe)\n' "$units" "$most"
    fi
  else
    failures=$((failures + 1))
    echo "FAIL make -j2 running cargo build"
    sed 's/^/  | /' "$tmp/out" | tail -15
  fi
else
  echo "SKIPPED: make -j2 case: make is not installed"
fi

# At cargo build -j2 the script plans two units, which must take about the
# same processor time in the compilers (the longer within 1.5 times the
# shorter: the two run side by side, under the same load).
rm -rf "$target" "$tmp/times.log"
if CXX="$tmp/timed" cargo build --lib --offline --quiet -j2 --target-dir "$target" >"$tmp/out" 2>&1; then
  # `times` prints 0m1.230000s; the seconds, user and system added.
  cpu=$(awk '{ t = 0; for (i = 3; i <= 4; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.2f\n", t }' \
    "$tmp/times.log" | sort -n | tr '\n' ' ')
  read -r low high rest <<<"$cpu"
  if [ -n "${high:-}" ] && [ -z "${rest:-}" ] && awk -v l="$low" -v h="$high" 'BEGIN { exit !(l > 0 && h <= l * 1.5) }'; then
    printf 'ok   cargo build -j2: two units, %s s and %s s of compiler time\n' "$low" "$high"
  else
    failures=$((failures + 1))
    printf 'FAIL cargo build -j2: compiler times %s(want two, the longer within 1.5 times the shorter)\n' "$cpu"
  fi
else
  failures=$((failures + 1))
  echo "FAIL cargo build -j2"
  sed 's/^/  | /' "$tmp/out" | tail -15
fi

# Rebuilds: cargo reruns the script (and the compilers run) for a change to
# the core's sources and headers only.
CXX="$tmp/wrap_a" cargo build --lib --offline --quiet --target-dir "$target" >/dev/null 2>&1
unit_test=$(ls src/*/*_test.cpp | head -1)
test_helper=$(ls src/*/*_test_util.h | head -1)
golden=$(ls src/*/testdata/* | head -1)
for touched in src/bridge/shim.rs "$unit_test" "$test_helper" "$golden" src/base/abort.h; do
  want=no
  [ "$touched" = src/base/abort.h ] && want=yes
  rm -f "$tmp/wrap_a.log"
  touch "$touched"
  if ! CXX="$tmp/wrap_a" cargo build --lib --offline -v --target-dir "$target" >"$tmp/out" 2>&1; then
    failures=$((failures + 1))
    echo "FAIL rebuild after touching $touched"
    sed 's/^/  | /' "$tmp/out" | tail -10
    continue
  fi
  ran=no
  grep -q 'Running `[^`]*/build-script-build`' "$tmp/out" && ran=yes
  compiled=no
  [ -s "$tmp/wrap_a.log" ] && compiled=yes
  if [ "$ran" = "$want" ] && [ "$compiled" = "$want" ]; then
    printf 'ok   touching %s: build script rerun and C++ compiled: %s\n' "$touched" "$want"
  else
    failures=$((failures + 1))
    printf 'FAIL touching %s: build script rerun %s, C++ compiled %s (want %s)\n' \
      "$touched" "$ran" "$compiled" "$want"
  fi
done

# The CLI's build script watches the core's files as the derive's does.
if cargo build -p cargo-wipelet --offline --quiet --target-dir "$target" >"$tmp/out" 2>&1; then
  for touched in "$test_helper" cli/report.h; do
    want=no
    [ "$touched" = cli/report.h ] && want=yes
    touch "$touched"
    cargo build -p cargo-wipelet --offline -v --target-dir "$target" >"$tmp/out" 2>&1
    ran=no
    grep -q 'Running `[^`]*/cargo-wipelet-[^`/]*/build-script-build`' "$tmp/out" && ran=yes
    if [ "$ran" = "$want" ]; then
      printf 'ok   CLI, touching %s: build script rerun: %s\n' "$touched" "$want"
    else
      failures=$((failures + 1))
      printf 'FAIL CLI, touching %s: build script rerun %s (want %s)\n' "$touched" "$ran" "$want"
    fi
  done
else
  failures=$((failures + 1))
  echo "FAIL cargo build -p cargo-wipelet"
  sed 's/^/  | /' "$tmp/out" | tail -10
fi

# ccache: the second of two clean builds must find every unit in the cache.
if command -v ccache >/dev/null; then
  export CCACHE_DIR=$tmp/ccache
  for round in 1 2; do
    rm -rf "$target"
    [ "$round" = 2 ] && ccache -z >/dev/null
    check "clean build $round with CXX=\"ccache c++\"" ok "" CXX="ccache c++"
  done
  stats=$(ccache --print-stats)
  hits=$(awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { n += $2 } END { print n + 0 }' <<<"$stats")
  misses=$(awk '$1 == "cache_miss" { print $2 }' <<<"$stats")
  if [ "$hits" -gt 0 ] && [ "$misses" = 0 ]; then
    printf 'ok   second clean build with ccache: %s hits, no misses\n' "$hits"
  else
    failures=$((failures + 1))
    printf 'FAIL second clean build with ccache: %s hits, %s misses (want no misses)\n' "$hits" "$misses"
  fi
else
  echo "SKIPPED: ccache cases: ccache is not installed (apt-get install ccache)"
fi

script=$(ls -t "$target"/debug/build/wipelet-derive-*/build-script-build 2>/dev/null | head -1)

# run_script OUT [VAR=VALUE...]: runs the build script by hand for the host,
# its output in OUT/stdout; the rest of its environment as cargo sets it
# (a VAR given replaces the host's).
run_script() {
  local out=$1
  shift
  rm -rf "$out" && mkdir -p "$out"
  env -i PATH="$tmp:/usr/bin:/bin" OUT_DIR="$out" CARGO_MANIFEST_DIR="$PWD" \
    TARGET="$host" HOST="$host" NUM_JOBS=4 PROFILE=debug CARGO_CFG_TARGET_OS=linux "$@" \
    "$script" >"$out/stdout" 2>&1
}

# The level for each OPT_LEVEL, with stand-ins that record their arguments
# and answer --version as the compiler they stand for.
for real in g++ clang++; do
  command -v "$real" >/dev/null || continue
  printf '#!/bin/sh\n[ "$1" = --version ] && exec %s --version\necho "$*" >>"%s/opt.log"\nwhile [ $# -gt 0 ]; do [ "$1" = -o ] && : >"$2"; shift; done\n' \
    "$real" "$tmp" >"$tmp/opt-$real"
  chmod +x "$tmp/opt-$real"
  for pair in 0:-O0 1:-O1 2:-O2 3:-O3 s:-Os z:-Os; do
    level=${pair%%:*} want=${pair#*:}
    [ "$real$level" = clang++z ] && want=-Oz
    rm -f "$tmp/opt.log"
    run_script "$tmp/out" CXX="$tmp/opt-$real" OPT_LEVEL="$level"
    if [ -s "$tmp/opt.log" ] && ! grep -qv -- " $want " "$tmp/opt.log"; then
      printf 'ok   %s, OPT_LEVEL=%s: %s\n' "$real" "$level" "$want"
    else
      failures=$((failures + 1))
      printf 'FAIL %s, OPT_LEVEL=%s: not every compile had %s\n' "$real" "$level" "$want"
      sed 's/^/  | /' "$tmp/opt.log" "$tmp/out/stdout" 2>/dev/null | grep -v rerun-if | tail -5
    fi
  done
done

# A jobserver on a named pipe holding one token (make 4.4's form): at most
# two compilers at once, and the token is back in the pipe afterwards.
mkfifo "$tmp/fifo"
exec 3<>"$tmp/fifo"
printf + >&3
rm -f "$tmp/times.log"
run_script "$tmp/out" CXX="$tmp/timed" NUM_JOBS=8 CARGO_MAKEFLAGS="-j --jobserver-auth=fifo:$tmp/fifo"
status=$?
units=$(wc -l <"$tmp/times.log" 2>/dev/null || echo 0)
most=$(max_at_once "$tmp/times.log" 2>/dev/null)
token=no
read -r -t 2 -n 1 _ <&3 && token=yes
extra=no
read -r -t 0.2 -n 1 _ <&3 && extra=yes
exec 3>&-
if [ "$status" = 0 ] && [ "$units" -gt 2 ] && [ "$most" -le 2 ] && [ "$token" = yes ] && [ "$extra" = no ] &&
  grep -q 'wipelet-derive: jobserver: fifo:' "$tmp/out/stdout"; then
  printf 'ok   jobserver fifo with one token: %s units, at most %s at once, token given back\n' "$units" "$most"
else
  failures=$((failures + 1))
  printf 'FAIL jobserver fifo: exit %s, %s units, %s at once, token back: %s, extra token: %s\n' \
    "$status" "$units" "$most" "$token" "$extra"
  sed 's/^/  | /' "$tmp/out/stdout" | grep -v rerun-if | tail -8
fi

# Without a jobserver (the script run by hand, as by a build system that
# offers none), NUM_JOBS alone bounds the compilers: several at once.
rm -f "$tmp/times.log"
run_script "$tmp/out" CXX="$tmp/timed" NUM_JOBS=4
status=$?
units=$(wc -l <"$tmp/times.log" 2>/dev/null || echo 0)
most=$(max_at_once "$tmp/times.log" 2>/dev/null)
if [ "$status" = 0 ] && [ "$units" -ge 2 ] && [ "$most" -ge 2 ] && [ "$most" -le 4 ] &&
  grep -q 'wipelet-derive: jobserver: none' "$tmp/out/stdout"; then
  printf 'ok   no jobserver, NUM_JOBS=4: %s units, %s at once\n' "$units" "$most"
else
  failures=$((failures + 1))
  printf 'FAIL no jobserver, NUM_JOBS=4: exit %s, %s units, %s at once (want 2 to 4)\n' \
    "$status" "$units" "$most"
  sed 's/^/  | /' "$tmp/out/stdout" | grep -v rerun-if | tail -8
fi

# MSVC targets cannot be built here: the build script is run by hand with
# a target environment of msvc, stand-ins for cl and lib recording their
# arguments (cl names each source on standard output, as it does), and
# four jobs.
printf '#!/bin/sh\necho "cl $*" >>"%s/msvc.log"\nfor a; do case $a in /Fo*) : >"${a#/Fo}" ;; *.cpp) echo "${a##*/}" ;; esac; done\n' "$tmp" >"$tmp/cl"
printf '#!/bin/sh\necho "lib $*" >>"%s/msvc.log"\n' "$tmp" >"$tmp/lib"
chmod +x "$tmp/cl" "$tmp/lib"
msvc_env=(TARGET=x86_64-pc-windows-msvc HOST=x86_64-pc-windows-msvc
  CARGO_CFG_TARGET_ENV=msvc CARGO_CFG_TARGET_OS=windows)
# Rows: target features (- for none), OPT_LEVEL, the level cl must get.
for row in "crt-static 0 /Od" "- 1 /O1" "- 2 /O2" "- 3 /O2" "- s /O1" "- z /O1"; do
  read -r crt level want_opt <<<"$row"
  [ "$crt" = - ] && crt=
  rm -f "$tmp/msvc.log"
  want_rt=/MD
  [ -n "$crt" ] && want_rt=/MT
  name="MSVC conventions (target features: ${crt:-none}; OPT_LEVEL=$level: $want_opt)"
  if [ -z "$script" ]; then
    failures=$((failures + 1))
    echo "FAIL $name: no build script binary under $target"
    continue
  fi
  run_script "$tmp/out" "${msvc_env[@]}" CARGO_CFG_TARGET_FEATURE="$crt" OPT_LEVEL="$level"
  problems=()
  calls=$(grep -c '^cl ' "$tmp/msvc.log")
  for flag in /nologo /std:c++17 /EHsc "$want_opt" "$want_rt" /c '/Fo[^ ]*\.obj'; do
    [ "$(grep '^cl ' "$tmp/msvc.log" | grep -c " $flag\( \|$\)")" = "$calls" ] ||
      problems+=("a cl call without $flag")
  done
  [ "$calls" -gt 1 ] || problems+=("$calls cl calls for four jobs")
  grep -q '^lib /NOLOGO /OUT:.*/wipelet_core\.lib .*\.obj' "$tmp/msvc.log" || problems+=("no lib /OUT:...wipelet_core.lib")
  grep -q '^cargo:rustc-link-lib=static=wipelet_core$' "$tmp/out/stdout" || problems+=("core not linked")
  ! grep -q 'rustc-link-lib=stdc\|-Wl,' "$tmp/out/stdout" || problems+=("a GNU runtime or linker flag")
  ! grep -q '^cargo:warning=core_' "$tmp/out/stdout" || problems+=("cl's source names shown as warnings")
  if [ ${#problems[@]} -eq 0 ]; then
    printf 'ok   %s\n' "$name"
  else
    failures=$((failures + 1))
    printf 'FAIL %s: %s\n' "$name" "${problems[*]}"
    sed 's/^/  | /' "$tmp/msvc.log" "$tmp/out/stdout" | grep -v rerun-if | tail -15
  fi
done

# A failing cl: its error, which it writes to standard output, is shown.
printf '#!/bin/sh\necho "core_0.cpp"\necho "core_0.cpp(1): error C2143: wl-stand-in"\nexit 2\n' >"$tmp/cl"
if [ -n "$script" ] && ! run_script "$tmp/out" "${msvc_env[@]}" &&
  grep -q 'error C2143: wl-stand-in' "$tmp/out/stdout"; then
  echo "ok   a failing cl's standard output is shown"
else
  failures=$((failures + 1))
  echo "FAIL a failing cl's standard output is not shown"
  sed 's/^/  | /' "$tmp/out/stdout" | grep -v rerun-if | tail -8
fi

rm -rf "$target"
if [ "$failures" -gt 0 ]; then
  echo "check_build_env: $failures failure(s)"
  exit 1
fi
echo "check_build_env: all cases passed"
