#!/usr/bin/env bash
# CMake builds the .cpp files of the folders that src/layers.txt and
# cli/sources.txt name, and refuses any other under src/ or in a described
# folder: configures a scratch copy of the tree as it is, then with one
# stray file planted at a time, each of which must fail the configure with
# a message that names it.
# Usage: checks/check_cmake_sources.sh   ($CMAKE, default cmake; exits 1 on
# a failure)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

copy=$tmp/tree
mkdir -p "$copy"
cp -R CMakeLists.txt cmake src support cli fuzz bench checks "$copy/" || exit 2

configure() {
  rm -rf "$tmp/build"
  "${CMAKE:-cmake}" -S "$copy" -B "$tmp/build" >"$tmp/out" 2>&1
}

failures=0
if configure; then
  echo "ok   the tree as it is configures"
else
  failures=$((failures + 1))
  echo "FAIL the tree as it is does not configure:"
  sed 's/^/  | /' "$tmp/out" | tail -20
fi

# Each a .cpp file that nothing would build: a unit test beside the phases
# of a layer, a folder that is no layer, a folder inside a layer, and a
# folder inside support/.
for stray in src/model/stray_test.cpp src/tools/helper.cpp \
  src/expand/testdata/golden_test.cpp support/extra/reader.cpp; do
  mkdir -p "$copy/$(dirname "$stray")"
  echo 'int stray = 0;' >"$copy/$stray"
  if configure; then
    failures=$((failures + 1))
    echo "FAIL $stray: configured, though nothing builds it"
  elif ! grep -q "^CMake Error" "$tmp/out" || ! grep -qxE " +$stray" "$tmp/out"; then
    failures=$((failures + 1))
    echo "FAIL $stray: the configure failed without naming it:"
    sed 's/^/  | /' "$tmp/out" | tail -20
  else
    echo "ok   $stray refused"
  fi
  rm -f "$copy/$stray"
done

if [ $failures -gt 0 ]; then
  echo "check_cmake_sources: $failures failure(s)"
  exit 1
fi
echo "check_cmake_sources: every .cpp under src/ and support/ is built or refused"
