#!/usr/bin/env bash
# Writes fuzz/seeds/ui_lines/helpers_<header>.jsonl: one `quorin ui` line
# for every helper that `quorin ui --list` names, its arguments made from the
# listed signature (a node of its own for each node, recording callbacks,
# small tables naming the first node), so that the fuzzer starts inside each
# helper; a file for each header, each within the target's longest input.
# Run with the tool's path after the list of helpers changes:
#   fuzz/ui_lines_seeds.sh build/src/tools/quorin
set -euo pipefail
tool=${1:?usage: fuzz/ui_lines_seeds.sh QUORIN_TOOL}
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=$root/fuzz/seeds/ui_lines
rm -f "$seeds"/helpers_*.jsonl
"$tool" ui --list | while IFS=$'\t' read -r signature header; do
  header=${header##*/}
  out=$seeds/helpers_${header%.hpp>}.jsonl
  name=${signature%%(*}
  params=${signature#*(}
  params=${params%%)*}
  method=false
  [[ $signature == *") method" ]] && method=true
  args=() nodes=() callbacks=()
  IFS=',' read -ra kinds <<<"$params"
  for kind in "${kinds[@]}"; do
    kind=${kind# }
    kind=${kind#optional }
    case $kind in
      node)
        nodes+=("n${#nodes[@]}")
        args+=("\"\$n$((${#nodes[@]} - 1))\"")
        ;;
      callback)
        callbacks+=("c${#callbacks[@]}")
        args+=("\"\$c$((${#callbacks[@]} - 1))\"")
        ;;
      id) args+=(1) ;;
      number) args+=(2) ;;
      boolean) args+=(true) ;;
      text) args+=('"a"') ;;
      table) args+=('[{"id": 1, "count": 2}, "b"]') ;;
      value) args+=('{"id": 1, "count": 2, "name": "a", "item": "$n0"}') ;;
      "") ;;
      *)
        echo "ui_lines_seeds: unknown parameter kind '$kind' of $name" >&2
        exit 1
        ;;
    esac
  done
  env='{"advance_frames": 2'
  if ((${#nodes[@]})); then
    env+=', "nodes": {'
    for i in "${!nodes[@]}"; do
      ((i)) && env+=', '
      env+="\"${nodes[$i]}\": {\"kind\": \"@kind\", \"children\": 2}"
    done
    env+='}'
  fi
  if ((${#callbacks[@]})); then
    env+=', "callbacks": ['
    for i in "${!callbacks[@]}"; do
      ((i)) && env+=', '
      env+="\"${callbacks[$i]}\""
    done
    env+=']'
  fi
  env+='}'
  joined=""
  for i in "${!args[@]}"; do
    ((i)) && joined+=", "
    joined+=${args[$i]}
  done
  line="{\"fn\": \"$name\", \"args\": [$joined], \"env\": $env"
  [[ $method == true ]] && line+=', "method": true'
  line+="}"
  # The nodes take the first kind the helper does not refuse.
  for kind in node imageView text button sprite panel scrollView textField slider; do
    try=${line//@kind/$kind}
    answer=$(printf '%s\n' "$try" | "$tool" ui)
    [[ $answer != *"must be a node of the right kind"* ]] && break
  done
  echo "$try" >>"$out"
done
echo "ui_lines_seeds: $(cat "$seeds"/helpers_*.jsonl | wc -l) lines in $(ls "$seeds"/helpers_*.jsonl | wc -l) files"
