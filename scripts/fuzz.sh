#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a
# bounded time (QUORIN_FUZZ_SECONDS, default 60), seeded with a copy of the
# table data files. Exits non-zero on a finding (crash, leak, undefined
# behaviour); the input that caused it is kept under build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; skipped" >&2
  exit 0
fi
build="${QUORIN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${QUORIN_FUZZ_SECONDS:-60}"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORIN_FUZZ=ON -DQUORIN_SANITIZE=ON -DQUORIN_BUILD_TESTS=OFF -DQUORIN_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target table_loader_fuzz -j"$(nproc)"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# Seeds: every data file, named after its set so equal table names do not clash.
while IFS= read -r -d '' f; do
  rel=${f#"$root/skin/"}
  cp "$f" "$corpus/${rel//\//_}"
done < <(find "$root/skin" -name '*.json' -type f -print0)

mkdir -p "$build/findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$build/fuzz/table_loader_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=4096 -dict="$root/fuzz/table_loader.dict" \
  -artifact_prefix="$build/findings/table_loader-" "$corpus"
