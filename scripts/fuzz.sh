#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/CMakeLists.txt with clang in build-fuzz/
# and runs them one after another within one total budget
# (QUORIN_FUZZ_SECONDS, default 180, shared among the targets), each seeded
# with a copy of the shipped files it reads (or of its seeds under
# fuzz/seeds/) and, where there is one, with its
# dictionary fuzz/<name>.dict. A quorin::Error is a normal rejection inside
# a target; a crash, sanitizer report, leak, timeout or running out of memory
# is a finding: the input is kept under build-fuzz/findings/ and the script
# exits non-zero once every target has run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; skipped" >&2
  exit 0
fi
build="${QUORIN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
budget="${QUORIN_FUZZ_SECONDS:-180}"
if ! [[ $budget =~ ^[0-9]+$ ]] || ((budget < 1)); then
  echo "fuzz: QUORIN_FUZZ_SECONDS must be a whole number of seconds, not '$budget'" >&2
  exit 2
fi
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
((jobs > 8)) && jobs=8

# Seeds of each target: shell patterns under the repository (** included);
# a target not listed here is seeded from fuzz/seeds/<name without _fuzz>/.
declare -A seeds=(
  [table_loader_fuzz]="skin/**/*.json"
  [schema_reader_fuzz]="skin/auto/quorin_data.schema"
  [layout_reader_fuzz]="stu/**/*.json"
  [strtotable_fuzz]="fuzz/seeds/strtotable/*"
  [format_rich_text_fuzz]="fuzz/seeds/format_rich_text/*"
  [format_str_for_chat_fuzz]="fuzz/seeds/format_str_for_chat/*"
  [txts2html_fuzz]="fuzz/seeds/txts2html/*"
  [rich_txt_with_link_fuzz]="fuzz/seeds/rich_txt_with_link/*"
  [set_linefeed_fuzz]="fuzz/seeds/set_linefeed/*"
  [string_to_char_fuzz]="fuzz/seeds/string_to_char/*"
  [plist_fuzz]="fuzz/seeds/plist/*.plist"
  [value_ops_fuzz]="fuzz/seeds/value_ops/*"
)
# Longest input each target is given (libFuzzer's default, the longest
# seed, where absent).
# ui_lines gets room for lines of many keys, nodes and callbacks; the lines
# at the bounds themselves (megabytes) are run by the tools tests.
declare -A max_len=([table_loader_fuzz]=65536 [ui_lines_fuzz]=16384)

# The targets fuzz/CMakeLists.txt defines, in written order.
mapfile -t targets < <(sed -n 's/^[[:space:]]*quorin_add_fuzzer([[:space:]]*\([A-Za-z0-9_]*\).*/\1/p' \
  "$root/fuzz/CMakeLists.txt")
for name in "${!seeds[@]}"; do
  if [[ " ${targets[*]} " != *" $name "* ]]; then
    echo "fuzz: $name is not defined in fuzz/CMakeLists.txt; skipped" >&2
  fi
done

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORIN_FUZZ=ON -DQUORIN_SANITIZE=ON -DQUORIN_BUILD_TESTS=OFF -DQUORIN_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
# A target whose component is not built is not defined either.
known=$(cmake --build "$build" --target help)
built=()
for name in "${targets[@]}"; do
  if grep -qw -- "$name" <<<"$known"; then
    built+=("$name")
  else
    echo "fuzz: $name is not configured (its component is not built); skipped" >&2
  fi
done
if ((${#built[@]} == 0)); then
  echo "fuzz: no fuzz target to run" >&2
  exit 0
fi
cmake --build "$build" --target "${built[@]}" -j"$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

shopt -s globstar nullglob
start=$SECONDS
failed=()
for i in "${!built[@]}"; do
  name=${built[$i]}
  # What is left of the budget, shared among the targets still to run.
  left=$((budget - (SECONDS - start)))
  seconds=$((left / (${#built[@]} - i)))
  ((seconds < 1)) && seconds=1

  corpus="$work/$name"
  mkdir -p "$corpus"
  # Seeds, named after their path so that equal file names do not clash.
  count=0
  cd "$root"
  # shellcheck disable=SC2206  # the patterns are meant to expand here
  files=(${seeds[$name]:-fuzz/seeds/${name%_fuzz}/*})
  cd - >/dev/null
  for f in "${files[@]}"; do
    [[ -f "$root/$f" ]] || continue
    cp "$root/$f" "$corpus/${f//\//_}"
    count=$((count + 1))
  done
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096
        -artifact_prefix="$build/findings/$name-")
  [[ -n ${max_len[$name]:-} ]] && args+=(-max_len="${max_len[$name]}")
  dict="$root/fuzz/${name%_fuzz}.dict"
  if [[ -f $dict ]]; then
    args+=(-dict="$dict")
  else
    echo "fuzz: $name has no dictionary fuzz/${dict##*/}; run without" >&2
  fi
  echo "fuzz: $name for ${seconds} s, $count seeds" >&2
  if ! "$build/fuzz/$name" "${args[@]}" "$corpus"; then
    failed+=("$name")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]}; inputs under $build/findings/" >&2
  exit 1
fi
echo "fuzz: ${built[*]}: no finding in $((SECONDS - start)) s" >&2
