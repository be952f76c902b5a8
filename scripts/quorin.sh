#!/usr/bin/env bash
# Main job: set up, build the quorin tool and run it with the given arguments
# (default: dump the state tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="${QUORIN_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quorin_tool -j"$(nproc)" >/dev/null
if (($# == 0)); then set -- dump sc; fi
exec "$build/src/tools/quorin" "$@"
