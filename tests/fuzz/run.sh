#!/bin/bash
# Runs one fuzz target for a bounded time: the seeds in the source tree are
# read, new inputs go to a corpus in the build tree, and a crash, a leak, a
# hang or a failed check leaves its input there as crash-*, leak-*, timeout-*.
# usage: run.sh FUZZER SEEDS WORKDIR SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
[[ -x $fuzzer ]] || { echo "no fuzzer at $fuzzer" >&2; exit 1; }
[[ -d $seeds ]] || { echo "no seeds at $seeds" >&2; exit 1; }
mkdir -p "$work/corpus" "$work/artifacts"
# -timeout: one input may take this long; -rss_limit_mb: more memory than
# that is a fault of the reader; -max_len: past the largest seed, and far
# enough for the readers' length checks.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
