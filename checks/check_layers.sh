#!/usr/bin/env bash
# The include rules of the code base, each broken include named with the
# rule it breaks:
#   - the core's layers run one way: bridge -> expand -> attrs -> model ->
#     base; a source includes only its own folder and the folders below it;
#   - the core (src/) includes no standard container or stream header, nor
#     <functional>, <regex> or <variant>; its unit tests may;
#   - nothing under src/ includes the CLI, fuzz, bench or gen folders; the
#     unit tests may include support/ (test helpers shared with the tools).
# Usage: checks/check_layers.sh [ROOT]   (exits 1 on a broken rule)
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

layers=(base model attrs expand bridge)
rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

banned='vector|string|string_view|map|unordered_map|set|unordered_set|list|deque|array|forward_list|queue|stack|span|iostream|ostream|istream|sstream|fstream|functional|regex|variant|any|optional'

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
broken=0
report() {
  echo "$1:$2: $3"
  broken=$((broken + 1))
}

while IFS= read -r file; do
  folder=${file#src/}
  folder=${folder%%/*}
  own=$(rank "$folder")
  is_test=0
  case $file in *_test.cpp | *_test_util.h) is_test=1 ;; esac
  line_no=0
  while IFS= read -r line; do
    line_no=$((line_no + 1))
    [[ $line =~ $include_re ]] || continue
    quote=${BASH_REMATCH[1]}
    target=${BASH_REMATCH[2]}
    if [ "$quote" = "<" ]; then
      if [ $is_test = 0 ] && [[ $target =~ ^($banned)$ ]]; then
        report "$file" "$line_no" "includes <$target>: the core includes no standard container, stream or functional header"
      fi
      continue
    fi
    to=${target%%/*}
    case $to in
      support)
        [ $is_test = 1 ] ||
          report "$file" "$line_no" "includes \"$target\": only unit tests include support/"
        continue
        ;;
      cli | fuzz | bench | gen | checks | tools)
        report "$file" "$line_no" "includes \"$target\": the core never includes the tools around it ($to/)"
        continue
        ;;
    esac
    theirs=$(rank "$to")
    if [ "$theirs" -lt 0 ]; then
      report "$file" "$line_no" "includes \"$target\": not a folder of the core"
    elif [ "$own" -ge 0 ] && [ "$theirs" -gt "$own" ]; then
      report "$file" "$line_no" "includes \"$target\": $folder/ may include only folders below it (${layers[*]:0:$((own + 1))}), not $to/"
    fi
  done <"$file"
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

if [ $broken -gt 0 ]; then
  echo "check_layers: $broken include(s) break the layer rules"
  exit 1
fi
echo "check_layers: every include of src/ follows the layer rules"
