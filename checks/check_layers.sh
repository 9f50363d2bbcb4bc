#!/usr/bin/env bash
# The include rules of the code base, each broken include named with the
# rule it breaks:
#   - the core's layers run one way, as src/layers.txt lists them (lowest
#     first): a source includes only its own layer and the layers below it;
#     within a layer of phases (model: lex -> parse -> emit), only its own
#     phase and the earlier ones, but a unit test any phase of its layer;
#   - the core (src/) includes no standard container or stream header, nor
#     <functional>, <regex> or <variant>; its unit tests may;
#   - nothing under src/ includes the CLI, fuzz, bench or gen folders; the
#     unit tests may include support/ (test helpers shared with the tools).
# Usage: checks/check_layers.sh [ROOT]   (exits 1 on a broken rule)
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

# The layers, lowest first, and each layer's phases ("" for none), from the
# one description of the core; and the ends of the unit tests' names.
layers=()
phases=()
test_ends=()
while read -r kind name rest; do
  name=${name%$'\r'} rest=${rest%$'\r'}
  case $kind in
    layer)
      layers+=("$name")
      phases+=("$rest")
      ;;
    tests) test_ends=($name $rest) ;;
  esac
done <src/layers.txt
rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}
# phase_rank LAYER_INDEX PHASE: the phase's place in its layer, or -1.
phase_rank() {
  local i=0 p
  for p in ${phases[$1]}; do
    [ "$p" = "$2" ] && { echo "$i"; return; }
    i=$((i + 1))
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
  own_phase=${folder#*/}
  own_phase=${own_phase%%/*}
  folder=${folder%%/*}
  own=$(rank "$folder")
  is_test=0
  for end in "${test_ends[@]}"; do
    [[ $file == *"$end" ]] && is_test=1
  done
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
      cli | fuzz | bench | gen | checks)
        report "$file" "$line_no" "includes \"$target\": the core never includes the tools around it ($to/)"
        continue
        ;;
    esac
    theirs=$(rank "$to")
    if [ "$theirs" -lt 0 ]; then
      report "$file" "$line_no" "includes \"$target\": not a folder of the core"
    elif [ "$own" -ge 0 ] && [ "$theirs" -gt "$own" ]; then
      report "$file" "$line_no" "includes \"$target\": $folder/ may include only folders below it (${layers[*]:0:$((own + 1))}), not $to/"
    elif [ "$theirs" = "$own" ] && [ -n "${phases[$own]}" ] && [ $is_test = 0 ]; then
      their_phase=${target#*/}
      their_phase=${their_phase%%/*}
      mine=$(phase_rank "$own" "$own_phase")
      other=$(phase_rank "$own" "$their_phase")
      if [ "$other" -lt 0 ]; then
        report "$file" "$line_no" "includes \"$target\": not a phase of $folder/ (${phases[$own]})"
      elif [ "$other" -gt "$mine" ]; then
        report "$file" "$line_no" "includes \"$target\": $folder/$own_phase/ may include only its own and earlier phases of $folder/ (${phases[$own]}), not $their_phase/"
      fi
    fi
  done <"$file"
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

if [ $broken -gt 0 ]; then
  echo "check_layers: $broken include(s) break the layer rules"
  exit 1
fi
echo "check_layers: every include of src/ follows the layer rules"
