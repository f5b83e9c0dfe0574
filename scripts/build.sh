#!/usr/bin/env bash
# Configures and builds into the folder given (default: build), passing the
# remaining arguments to CMake's configure step. TARGETS, if set, names the
# only targets to build; JOBS, if set, how many compilers run at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
# The compiler's progress goes to a log; only a failure shows it.
log="$dir/build.log"
echo "Building in $dir (log: $log) ..."
# shellcheck disable=SC2086
if ! cmake --build "$dir" -j"${JOBS:-$(nproc)}" ${TARGETS:+--target $TARGETS} >"$log" 2>&1; then
  grep -E "error|Error" "$log" | head -40 >&2 || true
  tail -30 "$log" >&2
  echo "The build failed; the whole log is $log" >&2
  exit 1
fi
if grep -q "warning:" "$log"; then
  grep "warning:" "$log" | sort -u | head -20
fi
