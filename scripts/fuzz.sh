#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under the address and
# undefined-behaviour sanitizers (in build-fuzz) and runs each for SECONDS
# (default 25), two at a time. The test command runs it with the default;
# for a long hunt give it more, e.g. `scripts/fuzz.sh 3600`. What a run
# finds is kept in build-fuzz/tests/fuzz/work/<target>/artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-25}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS]" >&2; exit 2; }
dir=$root/build-fuzz
BUILD_TYPE=RelWithDebInfo TARGETS="fuzz_instrtable fuzz_helptext fuzz_songscan fuzz_songtune fuzz_background fuzz_midikeyboards" \
  "$root/scripts/build.sh" "$dir" -DCMAKE_CXX_COMPILER=clang++ -DZV_FUZZ=ON -DZV_BLACKBOX=OFF \
  -DZV_FUZZ_SECONDS="$seconds"
cd "$dir" && ctest --output-on-failure -j2 -L fuzz --timeout $((seconds + 300))
