#!/usr/bin/env bash
# Configures and builds into the folder given (default: build), passing the
# remaining arguments to CMake's configure step. TARGETS, if set, names the
# only targets to build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
if [ -n "${TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$(nproc)" --target $TARGETS
else
  cmake --build "$dir" -j"$(nproc)"
fi
