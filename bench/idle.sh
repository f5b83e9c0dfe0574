#!/bin/bash
# bench/idle.sh BUILD_DIR [OTHER_BUILD_DIR] [ROUNDS] [SECONDS]: the idle
# piano's CPU, of all its threads (the scheduler's run time), over SECONDS
# (default 60) starting 8 s after exec, in a private desktop session (Xvfb,
# openbox, PulseAudio with a null sink). With a second build tree, that
# tree's piano is started in turn with the first, ROUNDS times (default 2),
# so both meet the same machine. Nothing is judged: the figures are for a
# person to read beside the machine's load.
set -u
if (($# < 1)); then
    echo "usage: $0 BUILD_DIR [OTHER_BUILD_DIR] [ROUNDS] [SECONDS]" >&2
    exit 2
fi
trees=("$(readlink -f "$1")")
[[ -n ${2:-} ]] && trees+=("$(readlink -f "$2")")
rounds=${3:-2}
seconds=${4:-60}
here=$(dirname "$(readlink -f "$0")")
for tree in "${trees[@]}"; do
    for f in "$tree/app/zvonkushka" "$tree/demo/instr.ini"; do
        [[ -e $f ]] || { echo "missing $f: build the tree first" >&2; exit 2; }
    done
done

# shellcheck disable=SC2034
BB_NAME=idle
BB_DEADLINE=${BB_DEADLINE:-$((60 + rounds * ${#trees[@]} * (seconds + 20)))}
# shellcheck disable=SC2034
BB_KEEP_LOGS_ON_ERROR=0
# shellcheck source=../tests/blackbox/lib.sh
source "$here/../tests/blackbox/lib.sh"
bb_start_session 1024x768
# shellcheck source=benchlib.sh
source "$here/benchlib.sh"

# idle_once TREE: one start of that tree's piano, its idle CPU printed.
idle_once() {
    local work pid cpu
    work=$(mktemp -d "$bb__dir/work/idle.XXXXXX")
    cp -R "$1/demo"/. "$work"/
    (cd "$work" && exec "$1/app/zvonkushka") >"$work/log" 2>&1 &
    pid=$!
    bb__prog_pid=$pid
    sleep 8
    cpu=$(cpu_share "$pid" "$seconds")
    printf '%s: idle CPU over %s s %s %% (load %s)\n' "$1" "$seconds" "$cpu" "$(load)"
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # shellcheck disable=SC2034
    bb__prog_pid=""
}

for _ in $(seq "$rounds"); do
    for tree in "${trees[@]}"; do
        idle_once "$tree"
    done
done
