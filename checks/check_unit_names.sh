#!/usr/bin/env bash
# The build script merges the core's sources into translation units whose
# make-up changes with NUM_JOBS, so a source must build in any company:
#   - all sources in one unit, in the layout's order and reversed: any two
#     file-scope names that clash (in anonymous namespaces, `static`, or
#     `using` at file scope) fail here, whatever the machine's core count;
#   - each source alone: one that leans on a name or an include that
#     another source brought into its unit fails here.
# Usage: checks/check_unit_names.sh [CXX]   (default c++; exits 1 on a failure)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
cxx=${1:-c++}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sources=()
test_ends=()
while read -r kind name rest; do
  name=${name%$'\r'} rest=${rest%$'\r'}
  case $kind in
    layer)
      if [ -z "$rest" ]; then
        dirs=("src/$name")
      else
        dirs=()
        for phase in $rest; do dirs+=("src/$name/$phase"); done
      fi
      for dir in "${dirs[@]}"; do
        for file in "$dir"/*.cpp; do
          [ -e "$file" ] && sources+=("$file")
        done
      done
      ;;
    tests) test_ends=($name $rest) ;;
  esac
done <src/layers.txt
core=()
for file in "${sources[@]}"; do
  test=0
  for end in "${test_ends[@]}"; do [[ $file == *"$end" ]] && test=1; done
  [ $test = 0 ] && core+=("$file")
done

flags=(-std=c++17 -fsyntax-only -Isrc -I.)
failures=0
for order in forward reversed; do
  unit=$tmp/all_$order.cpp
  : >"$unit"
  if [ $order = forward ]; then
    for file in "${core[@]}"; do echo "#include \"$file\"" >>"$unit"; done
  else
    for ((i = ${#core[@]} - 1; i >= 0; i--)); do echo "#include \"${core[$i]}\"" >>"$unit"; done
  fi
  if "$cxx" "${flags[@]}" "$unit" >"$tmp/out" 2>&1; then
    echo "ok   all ${#core[@]} sources in one unit, $order"
  else
    failures=$((failures + 1))
    echo "FAIL all sources in one unit, $order: a name at file scope clashes"
    grep -E 'error' "$tmp/out" | sed 's/^/  | /' | head -10
  fi
done
printf '%s\n' "${core[@]}" |
  xargs -P 4 -I{} sh -c '"$1" -std=c++17 -fsyntax-only -Isrc "$2" >"$3/$(echo "$2" | tr / _).log" 2>&1 ||
    echo "$2"' _ "$cxx" {} "$tmp" >"$tmp/alone_failed"
if [ -s "$tmp/alone_failed" ]; then
  while read -r file; do
    failures=$((failures + 1))
    echo "FAIL $file alone: it leans on another source of its unit"
    grep -E 'error' "$tmp/$(echo "$file" | tr / _).log" | sed 's/^/  | /' | head -5
  done <"$tmp/alone_failed"
else
  echo "ok   each of the ${#core[@]} sources alone"
fi

if [ $failures -gt 0 ]; then
  echo "check_unit_names: $failures failure(s)"
  exit 1
fi
echo "check_unit_names: the core builds in any unit"
