#!/usr/bin/env bash
# Main job: set up, build the quorin tool and run it with the given arguments
# (default: dump the state tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="${QUORIN_BUILD_DIR:-$root/build}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
echo "quorin.sh: building the quorin tool in $build ($CMAKE_BUILD_PARALLEL_LEVEL jobs; the first build takes a few minutes)" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quorin_tool >/dev/null
if (($# == 0)); then set -- dump sc; fi
exec "$build/src/tools/quorin" "$@"
