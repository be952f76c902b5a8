#!/usr/bin/env bash
# Sets up, builds everything (library, tool, tests, benchmarks) and runs every test.
# QUORIN_SANITIZE=1 builds with address and undefined-behaviour sanitizers in build-asan/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
if [[ "${QUORIN_SANITIZE:-0}" == 1 ]]; then
  build="${QUORIN_BUILD_DIR:-$root/build-asan}"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON -DQUORIN_BUILD_BENCH=OFF
else
  build="${QUORIN_BUILD_DIR:-$root/build}"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
echo "test.sh: building everything in $build ($CMAKE_BUILD_PARALLEL_LEVEL jobs)" >&2
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j"$CMAKE_BUILD_PARALLEL_LEVEL"
