#!/usr/bin/env bash
# fuzz/fuzz.sh on a build folder seeded before some of its targets existed:
# the targets whose seed folders are missing, started together with one
# that has its own, each get their seeds whole, the same as a first seeding
# writes, and no run loses its seeds to another's writing.
# Usage: checks/check_fuzz_seeds.sh   (clang; builds into build-fuzz/ or
# $WIPELET_FUZZ_BUILD; exits 1 on a failure)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
build=${WIPELET_FUZZ_BUILD:-build-fuzz}
# A share of the corpus no other run uses, so that its seed folder is this
# check's own, and small.
export WIPELET_FUZZ_EVERY=9973
seeds=$build/seeds-every-$WIPELET_FUZZ_EVERY
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

listing() { (cd "$seeds/$1" && find . -type f -exec cksum {} + | sort); }

rm -rf "$seeds"
fuzz/fuzz.sh expand 0 || exit 1
failures=0
for target in expand abi scan modules json; do
  listing "$target" >"$tmp/$target.want"
  if [ ! -s "$tmp/$target.want" ]; then
    failures=$((failures + 1))
    echo "FAIL $target: no seeds written"
  fi
done

# As a folder from before the CLI's targets: theirs are missing.
late=(scan modules json)
for target in "${late[@]}"; do rm -rf "${seeds:?}/$target"; done
pids=()
for target in expand "${late[@]}"; do
  fuzz/fuzz.sh "$target" 2 >"$tmp/$target.out" 2>&1 &
  pids+=("$target:$!")
done
for entry in "${pids[@]}"; do
  target=${entry%%:*}
  if ! wait "${entry#*:}"; then
    failures=$((failures + 1))
    echo "FAIL $target started with the others:"
    sed 's/^/  | /' "$tmp/$target.out" | tail -10
  fi
done
for target in expand abi "${late[@]}"; do
  if ! listing "$target" 2>/dev/null | cmp -s - "$tmp/$target.want"; then
    failures=$((failures + 1))
    echo "FAIL $target: its seeds are not those of a first seeding"
  fi
done
left=$(cd "$seeds" && find . -mindepth 1 -maxdepth 1 ! -name expand ! -name abi \
  ! -name scan ! -name modules ! -name json)
if [ -n "$left" ]; then
  failures=$((failures + 1))
  echo "FAIL left in $seeds: $left"
fi
rm -rf "$seeds"

if [ $failures -gt 0 ]; then
  echo "check_fuzz_seeds: $failures failure(s)"
  exit 1
fi
echo "check_fuzz_seeds: targets started together each get their seeds whole"
