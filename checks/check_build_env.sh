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
#     stand-ins, by running the build script directly).
# Usage: checks/check_build_env.sh  (from anywhere; needs cargo and c++)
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

check "bogus HOST_CXX is named" fail "(from HOST_CXX)" HOST_CXX="$bogus"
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

# MSVC targets cannot be built here: the build script is run by hand with
# a target environment of msvc, stand-ins for cl and lib recording their
# arguments, and four jobs.
script=$(ls -t "$target"/debug/build/wipelet-derive-*/build-script-build 2>/dev/null | head -1)
printf '#!/bin/sh\necho "cl $*" >>"%s/msvc.log"\nfor a; do case $a in /Fo*) : >"${a#/Fo}" ;; esac; done\n' "$tmp" >"$tmp/cl"
printf '#!/bin/sh\necho "lib $*" >>"%s/msvc.log"\n' "$tmp" >"$tmp/lib"
chmod +x "$tmp/cl" "$tmp/lib"
for crt in crt-static ""; do
  rm -rf "$tmp/msvc.log" "$tmp/out" && mkdir "$tmp/out"
  want_rt=/MD
  [ -n "$crt" ] && want_rt=/MT
  name="MSVC conventions (target features: ${crt:-none})"
  if [ -z "$script" ]; then
    failures=$((failures + 1))
    echo "FAIL $name: no build script binary under $target"
    continue
  fi
  env -i PATH="$tmp:/usr/bin:/bin" OUT_DIR="$tmp/out" CARGO_MANIFEST_DIR="$PWD" \
    TARGET=x86_64-pc-windows-msvc HOST=x86_64-pc-windows-msvc NUM_JOBS=4 PROFILE=debug \
    CARGO_CFG_TARGET_ENV=msvc CARGO_CFG_TARGET_OS=windows CARGO_CFG_TARGET_FEATURE="$crt" \
    "$script" >"$tmp/out/stdout" 2>&1
  problems=()
  calls=$(grep -c '^cl ' "$tmp/msvc.log")
  for flag in /nologo /std:c++17 /EHsc /O1 "$want_rt" /c '/Fo[^ ]*\.obj'; do
    [ "$(grep '^cl ' "$tmp/msvc.log" | grep -c " $flag\( \|$\)")" = "$calls" ] ||
      problems+=("a cl call without $flag")
  done
  [ "$calls" -gt 1 ] || problems+=("$calls cl calls for four jobs")
  grep -q '^lib /NOLOGO /OUT:.*/wipelet_core\.lib .*\.obj' "$tmp/msvc.log" || problems+=("no lib /OUT:...wipelet_core.lib")
  grep -q '^cargo:rustc-link-lib=static=wipelet_core$' "$tmp/out/stdout" || problems+=("core not linked")
  ! grep -q 'rustc-link-lib=stdc\|-Wl,' "$tmp/out/stdout" || problems+=("a GNU runtime or linker flag")
  if [ ${#problems[@]} -eq 0 ]; then
    printf 'ok   %s\n' "$name"
  else
    failures=$((failures + 1))
    printf 'FAIL %s: %s\n' "$name" "${problems[*]}"
    sed 's/^/  | /' "$tmp/msvc.log" "$tmp/out/stdout" | grep -v rerun-if | tail -15
  fi
done

rm -rf "$target"
if [ "$failures" -gt 0 ]; then
  echo "check_build_env: $failures failure(s)"
  exit 1
fi
echo "check_build_env: all cases passed"
