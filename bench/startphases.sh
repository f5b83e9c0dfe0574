#!/bin/bash
# bench/startphases.sh BUILD_DIR [ROUNDS]: where the piano's start goes,
# beside the bare Qt window's (bench/barewindow), in a private desktop
# session as bench/startup.sh. Each start runs under strace, stopped only
# at the calls that mark a phase (opening files, connecting sockets,
# starting threads; --seccomp-bpf lets every other call run untouched), and
# the window manager's list of clients is watched as in startup.sh. For
# each phase it prints the median time after exec at which its first mark
# came. The tracing itself slows each start (every stop costs some tens of
# microseconds), so the times are later than in startup.sh: read them for
# the order and the share of each phase, not as the start's own time.
set -u
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=benchlib.sh
source "$here/benchlib.sh"
bench_build_tree "$@"
rounds=${2:-5}
bare=$build/bench/barewindow
bench_need "$program" "$bare" "$demo/instr.ini"
command -v strace >/dev/null || { echo "strace is needed (apt-get install strace)" >&2; exit 2; }

BB_NAME=startphases
BB_DEADLINE=${BB_DEADLINE:-$((120 + rounds * 30))}
# shellcheck disable=SC2034
BB_KEEP_LOGS_ON_ERROR=0
# shellcheck source=../tests/blackbox/lib.sh
source "$here/../tests/blackbox/lib.sh"
bb_require_tools xprop
bb_start_session 1024x768
out=$bb__dir/startphases
mkdir -p "$out"

spy=$out/clientlist.fifo
mkfifo "$spy"
stdbuf -oL xprop -spy -root _NET_CLIENT_LIST >"$spy" 2>/dev/null &
bb__pids+=("$!")
exec {spy_fd}<"$spy"
drain() { local line; while read -r -t 0.3 -u "$spy_fd" line; do :; done; }
clients() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | tr '\n' ' '; }
wait_new_window() {
    local before=" $1 " line id
    SHOWN_AT=""
    while read -r -t 30 -u "$spy_fd" line; do
        local t=$EPOCHREALTIME
        for id in $(grep -o '0x[0-9a-f]*' <<<"$line"); do
            [[ $before != *" $id "* ]] && { SHOWN_AT=$t; return 0; }
        done
    done
    return 1
}

# The marks, in the order a start meets them: NAME and an extended regular
# expression on strace's line; the first line that matches after exec
# times the phase.
marks=(
    "first shared library opened|openat\\(.*/lib/x86_64-linux-gnu/lib[^\"]*\\.so"
    "main(): the first file past the libraries|openat\\(AT_FDCWD, \"/(proc|sys|usr/share/locale|usr/lib/locale|etc/localtime)"
    "first X connection|connect\\(.*X11-unix"
    "Qt's platform plugin|openat\\(.*platforms/libqxcb\\.so\""
    "fontconfig's settings|openat\\(.*/etc/fonts/fonts\\.conf"
    "font files' caches read|openat\\(.*fontconfig/.*cache"
    "the background picture|openat\\(.*fon[^/\"]*\\.bmp\""
    "the instrument table|openat\\(.*instr\\.ini\""
    "the help text|openat\\(.*help\\.tx\""
    "a MIDI or ALSA client's settings|openat\\(.*/usr/share/alsa/alsa\\.conf"
    "the sound server's socket|connect\\(.*/native\""
    "the SoundFont's file first opened|openat\\(.*\\.sf2\""
)

# run_one KIND ROUND CMD...: one traced start; appends "phase ms" lines to
# $out/KIND.marks and the window's time to $out/KIND.window.
run_one() {
    local kind=$1 round=$2 trace before t0 pid
    shift 2
    trace=$out/$kind$round.trace
    drain
    before=$(clients)
    t0=$EPOCHREALTIME
    strace --seccomp-bpf -f -ttt -e trace=openat,connect -o "$trace" "$@" >"$out/$kind$round.log" 2>&1 &
    pid=$!
    bb__prog_pid=$pid
    if wait_new_window "$before"; then
        awk -v a="$t0" -v b="$SHOWN_AT" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >>"$out/$kind.window"
    else
        echo "round $round: no window from $kind in 30 s"
    fi
    sleep 2
    # The traced program ends; strace follows it out.
    pkill -TERM -P "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    bb__prog_pid=""
    local m name pattern at
    for m in "${marks[@]}"; do
        name=${m%%|*} pattern=${m#*|}
        at=$(grep -E -m 1 "$pattern" "$trace" | awk -v t0="$t0" '{ printf "%.1f", ($2 - t0) * 1000 }')
        [[ -n $at ]] && printf '%s|%s\n' "$name" "$at" >>"$out/$kind.marks"
    done
}

work=$bb__dir/work/phases
mkdir -p "$work"
cp -R "$demo"/. "$work"/
printf 'load at start: %s\n' "$(load)"
for ((r = 1; r <= rounds; r++)); do
    (cd "$work" && run_one piano "$r" "$program")
    run_one bare "$r" "$bare" 3
done

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
phase_median() { [[ -s $out/$1.marks ]] && awk -F'|' -v n="$2" '$1 == n { print $2 }' "$out/$1.marks" | median || echo "-"; }
printf '\n===== median ms after exec, %d traced starts each (load now %s) =====\n' "$rounds" "$(load)"
printf '%-44s %-10s %s\n' "phase (its first mark)" "piano" "bare Qt window"
for m in "${marks[@]}"; do
    name=${m%%|*}
    printf '%-44s %-10s %s\n' "$name" "$(phase_median piano "$name")" "$(phase_median bare "$name")"
done
printf '%-44s %-10s %s\n' "window listed by the window manager" "$(median <"$out/piano.window")" "$(median <"$out/bare.window")"
