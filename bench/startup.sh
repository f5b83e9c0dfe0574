#!/bin/bash
# bench/startup.sh BUILD_DIR [ROUNDS]: how fast the piano starts, side by
# side with a bare Qt window (bench/barewindow: the floor) and with VMPK, in
# a private desktop session (Xvfb, openbox, PulseAudio with a null sink).
# ROUNDS (default 5) starts of each, interleaved, so all meet the same
# machine; medians are printed. Nothing is judged: the machine's load moves
# these numbers, so they are for a person to read. VMPK, a program of
# others to compare with, is installed here with apt-get when it is missing
# and the script may (root, or sudo without a password); it is never part
# of the piano's own dependencies.
#
# For each start: exec until the window manager lists the window (as
# bench/run.sh); for the piano also until a key pressed the moment the
# window appears is heard (the null sink's monitor recorded from before the
# exec, first audible sample), the output latency the server reports while
# a key sounds; for both VmRSS 3 s after exec and CPU over 10 s of idling.
set -u
if (($# < 1)); then
    echo "usage: $0 BUILD_DIR [ROUNDS]" >&2
    exit 2
fi
build=$(readlink -f "$1")
rounds=${2:-5}
here=$(dirname "$(readlink -f "$0")")
demo=$build/demo
program=$build/app/zvonkushka
probe=$build/tests/support/wavprobe
bare=$build/bench/barewindow
for f in "$program" "$probe" "$bare" "$demo/instr.ini"; do
    [[ -e $f ]] || { echo "missing $f: build the tree first" >&2; exit 2; }
done
vmpk=$(command -v vmpk || true)
if [[ -z $vmpk ]]; then
    as_root=()
    ((EUID == 0)) || as_root=(sudo -n)
    echo "VMPK is not installed; installing it for this comparison (apt-get install vmpk)"
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends vmpk >/dev/null 2>&1 ||
        echo "could not install VMPK: the piano and the bare window are measured alone"
    vmpk=$(command -v vmpk || true)
fi

BB_NAME=startup
BB_DEADLINE=${BB_DEADLINE:-$((120 + rounds * 60))}
# A failing measurement is reported in the table, not kept as a test failure.
# shellcheck disable=SC2034
BB_KEEP_LOGS_ON_ERROR=0
# shellcheck disable=SC2034
BB_WAVPROBE=$probe
# shellcheck source=../tests/blackbox/lib.sh
source "$here/../tests/blackbox/lib.sh"
bb_require_tools xprop pactl parec
bb_start_session 1024x768

out=$(mktemp -d "${TMPDIR:-/tmp}/startup.XXXXXX")
trap 'rm -rf "$out"; bb__on_exit' EXIT
# shellcheck source=benchlib.sh
source "$here/benchlib.sh"
key_x=418 key_y=522  # key 13 at 1024x768

# sleep_until T0 SECONDS: sleeps until SECONDS after the EPOCHREALTIME T0.
sleep_until() { sleep "$(awk -v t0="$1" -v s="$2" -v t="$EPOCHREALTIME" 'BEGIN { d = s - (t - t0); printf "%.3f", (d > 0 ? d : 0) }')"; }
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s-%s", lo, hi }'; }

# The window manager's list of clients, watched without polling: one
# xprop for the whole run, read line by line in this shell, so a new window
# is noticed the moment openbox lists it (just before mapping it).
spy=$out/clientlist.fifo
mkfifo "$spy"
stdbuf -oL xprop -spy -root _NET_CLIENT_LIST >"$spy" 2>/dev/null &
spy_pid=$!
exec {spy_fd}<"$spy"
drain() { local line; while read -r -t 0.3 -u "$spy_fd" line; do :; done; }
clients() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | tr '\n' ' '; }
# wait_new_window BEFORE: blocks until a client not in BEFORE is listed;
# sets SHOWN_AT (EPOCHREALTIME) and SHOWN_ID, or leaves them empty after 30 s.
wait_new_window() {
    local before=" $1 " line id
    SHOWN_AT="" SHOWN_ID=""
    while read -r -t 30 -u "$spy_fd" line; do
        local t=$EPOCHREALTIME
        for id in $(grep -o '0x[0-9a-f]*' <<<"$line"); do
            if [[ $before != *" $id "* ]]; then
                SHOWN_AT=$t SHOWN_ID=$id
                return 0
            fi
        done
    done
    return 1
}

stop_program() {
    kill -TERM "$1" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    bb__prog_pid=""
}

# stream_latency PID: the buffer and sink latency the server reports for the
# stream of process PID, in ms; nothing when it has none.
stream_latency() {
    pactl list sink-inputs | awk -v pid="$1" '
        /^Sink Input/ { buffer = ""; sink = "" }
        /Buffer Latency:/ { buffer = $3 }
        /Sink Latency:/ { sink = $3 }
        /application.process.id/ && $3 == "\"" pid "\"" && buffer != "" { printf "%.1f\n", (buffer + sink) / 1000; exit }'
}

# run_ours ROUND: one start of the piano.
run_ours() {
    local work rec before t0 exec_pos down_pos pid
    work=$(mktemp -d "$bb__dir/work/ours.XXXXXX")
    cp -R "$demo"/. "$work"/
    rec=$out/ours$1.wav
    bb_record_start "$rec"
    bb_move "$key_x" "$key_y"
    drain
    before=$(clients)
    exec_pos=$(bb_record_position)
    t0=$EPOCHREALTIME
    (cd "$work" && exec "$program") >"$out/ours$1.log" 2>&1 &
    pid=$!
    bb__prog_pid=$pid
    if ! wait_new_window "$before"; then
        echo "round $1: no window from the piano in 30 s: $(tail -n 3 "$out/ours$1.log")"
        stop_program "$pid"
        bb_record_stop
        return
    fi
    # The press as soon as the window is there; the pointer already waits
    # over the key. The recording runs a little behind the clock, so its
    # position is read just before the press, and the time from exec to the
    # sound is the press's own time after exec plus how long after its
    # position the sound begins in the recording.
    down_pos=$(bb_record_position)
    local pressed_at=$EPOCHREALTIME
    xdotool mousedown 1
    sleep 0.6
    local latency
    latency=$(stream_latency "$pid")
    sleep 0.4
    xdotool mouseup 1
    local window_ms
    window_ms=$(ms_between "$t0" "$SHOWN_AT")
    sleep_until "$t0" 3
    local rss
    rss=$(status_kb "$pid" VmRSS)
    bb_record_stop
    bb_probe "$rec" "$exec_pos" "$(awk -v a="$exec_pos" -v d="$down_pos" 'BEGIN { print d - a + 2 }')"
    local sound_ms="-" after_press_ms="-"
    if awk -v o="$BB_ONSET" 'BEGIN { exit !(o >= 0) }'; then
        after_press_ms=$(ms_between "$down_pos" "$BB_ONSET")
        sound_ms=$(awk -v p="$(ms_between "$t0" "$pressed_at")" -v a="$after_press_ms" 'BEGIN { print p + a }')
    fi
    # Past the note's fade and the stream's pause.
    sleep 2
    local cpu
    cpu=$(cpu_share "$pid" 10)
    # A key on the paused stream, as a child's next one finds it: from the
    # press to the first audible sample on the sink's monitor, recorded in
    # 1 ms fragments so that the file's length keeps up with the clock.
    BB_RECORD_FRAGMENT_MS=1 bb_record_start "$rec"
    sleep 0.3
    local rest_pos
    rest_pos=$(bb_record_position)
    xdotool mousedown 1
    sleep 0.4
    xdotool mouseup 1
    bb_record_until "$(awk -v d="$rest_pos" 'BEGIN { print d + 0.5 }')"
    bb_record_stop
    bb_probe "$rec" "$rest_pos" 0.45
    local rested_ms="-"
    awk -v o="$BB_ONSET" 'BEGIN { exit !(o >= 0) }' && rested_ms=$(awk -v o="$BB_ONSET" -v d="$rest_pos" 'BEGIN { printf "%.1f", (o - d) * 1000 }')
    [[ $rested_ms != - ]] && echo "$rested_ms" >>"$out/ours.rested"
    echo "$window_ms" >>"$out/ours.window"
    [[ $sound_ms != - ]] && echo "$sound_ms" >>"$out/ours.sound"
    [[ $sound_ms != - ]] && echo "$after_press_ms" >>"$out/ours.afterpress"
    [[ -n $latency ]] && echo "$latency" >>"$out/ours.latency"
    echo "$rss" >>"$out/ours.rss"
    echo "$cpu" >>"$out/ours.cpu"
    printf 'round %d  piano: window %s ms, key heard %s ms after exec (%s ms after the press), latency %s ms, RSS %.1f MB, idle CPU %s %%, a key after rest heard %s ms after the press (load %s)\n' \
        "$1" "$window_ms" "$sound_ms" "$after_press_ms" "${latency:--}" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$cpu" "$rested_ms" "$(load)"
    stop_program "$pid"
    rm -f "$rec"
}

# launch_window ROUND MISSING LOG COMMAND...: one start of COMMAND (its
# output to LOG), timed from the exec to its window in the window manager's
# list; sets LAUNCH_PID, LAUNCH_T0 (the exec's EPOCHREALTIME) and WINDOW_MS.
# With no window in 30 s it says "round ROUND: MISSING in 30 s" with the
# log's end, stops COMMAND and fails. The piano's own start reads the
# recording's position between these steps, so it does them itself.
launch_window() {
    local round=$1 missing=$2 log=$3 before
    shift 3
    drain
    before=$(clients)
    LAUNCH_T0=$EPOCHREALTIME
    "$@" >"$log" 2>&1 &
    LAUNCH_PID=$!
    bb__prog_pid=$LAUNCH_PID
    if ! wait_new_window "$before"; then
        echo "round $round: $missing in 30 s: $(tail -n 3 "$log")"
        stop_program "$LAUNCH_PID"
        return 1
    fi
    WINDOW_MS=$(ms_between "$LAUNCH_T0" "$SHOWN_AT")
}

# run_vmpk ROUND: one start of VMPK, as it comes after installation.
run_vmpk() {
    launch_window "$1" "no window from VMPK" "$out/vmpk$1.log" "$vmpk" || return
    local pid=$LAUNCH_PID window_ms=$WINDOW_MS
    sleep_until "$LAUNCH_T0" 3
    local rss latency cpu
    rss=$(status_kb "$pid" VmRSS)
    latency=$(stream_latency "$pid")
    sleep 2
    cpu=$(cpu_share "$pid" 10)
    echo "$window_ms" >>"$out/vmpk.window"
    echo "$rss" >>"$out/vmpk.rss"
    echo "$cpu" >>"$out/vmpk.cpu"
    [[ -n $latency ]] && echo "$latency" >>"$out/vmpk.latency"
    printf 'round %d  VMPK:  window %s ms, RSS %.1f MB, idle CPU %s %%, stream latency %s ms (load %s)\n' \
        "$1" "$window_ms" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$cpu" "${latency:--}" "$(load)"
    stop_program "$pid"
}

# run_bare ROUND: one start of the bare Qt window, the floor.
run_bare() {
    launch_window "$1" "no bare window" "$out/bare$1.log" "$bare" 3 || return
    local pid=$LAUNCH_PID window_ms=$WINDOW_MS
    echo "$window_ms" >>"$out/bare.window"
    printf 'round %d  bare Qt window: window %s ms (load %s)\n' "$1" "$window_ms" "$(load)"
    stop_program "$pid"
}

printf 'load at start: %s\n' "$(load)"
[[ -n $vmpk ]] || echo "VMPK is not installed: the piano is measured alone"
for ((r = 1; r <= rounds; r++)); do
    run_ours "$r"
    run_bare "$r"
    [[ -n $vmpk ]] && run_vmpk "$r"
done
kill "$spy_pid" 2>/dev/null
exec {spy_fd}<&-

med() { [[ -s $out/$1 ]] && median <"$out/$1" || echo "-"; }
span() { [[ -s $out/$1 ]] && range <"$out/$1" || echo "-"; }
mb() { [[ $1 == - ]] && echo "-" || awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
ours_window=$(med ours.window) vmpk_window=$(med vmpk.window) bare_window=$(med bare.window)
ratio_of() { [[ $1 != - && $2 != - ]] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }' || echo "-"; }
ratio=$(ratio_of "$ours_window" "$vmpk_window")
ratio_bare=$(ratio_of "$ours_window" "$bare_window")

printf '\n===== medians of %d starts (load now %s) =====\n' "$rounds" "$(load)"
printf '%-46s %-24s %-24s %s\n' "figure" "piano" "VMPK" "target"
row() { printf '%-46s %-24s %-24s %s\n' "$1" "$2" "$3" "$4"; }
row "exec -> window listed (range)" "$ours_window ms ($(span ours.window))" \
    "$vmpk_window ms ($(span vmpk.window))" "<= 200 ms"
row "exec -> bare Qt window listed (range)" "$bare_window ms ($(span bare.window))" "" ""
row "window time, piano / bare Qt window" "$ratio_bare" "" "<= 1.5"
row "window time, piano / VMPK" "$ratio" "" "<= 0.6"
row "exec -> first key heard (range)" "$(med ours.sound) ms ($(span ours.sound))" "-" "no note lost"
row "press -> first key heard" "$(med ours.afterpress) ms ($(span ours.afterpress))" "-" ""
row "press -> heard, a key after rest" "$(med ours.rested) ms ($(span ours.rested))" "-" "buffer + 2 ms"
row "output latency while a key sounds" "$(med ours.latency) ms" "$(med vmpk.latency) ms" "<= 5 ms"
row "VmRSS 3 s after exec" "$(mb "$(med ours.rss)")" "$(mb "$(med vmpk.rss)")" "<= 70 MB"
row "CPU over 10 s idle" "$(med ours.cpu) %" "$(med vmpk.cpu) %" "<= 0.2 %"
