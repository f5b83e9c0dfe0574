#!/bin/bash
# bench/kiosk_restart.sh BUILD_DIR [ROUNDS]: how long a child looks at a
# bare screen when the piano ends under the kiosk session. The launcher from
# the build tree runs on a bare X server (no window manager, as the kiosk
# session), with PulseAudio on a null sink; ROUNDS times (default 5) each,
# taking turns, the piano is ended by its "Х" button and by SIGKILL. The X
# server's own events on the root window are read as they come (xev, no
# polling): for each end, from the old window's unmapping, and from the
# click or the kill, until the next piano's full-screen window is mapped.
set -u
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=benchlib.sh
source "$here/benchlib.sh"
bench_build_tree "$@"
rounds=${2:-5}
launcher=$build/kiosk/kiosk-session exit_key=$build/kiosk/kiosk-exit-key
bench_need "$program" "$launcher" "$exit_key" "$demo/instr.ini"

BB_NAME=kiosk_restart
BB_DEADLINE=${BB_DEADLINE:-$((120 + rounds * 30))}
# shellcheck disable=SC2034
BB_KEEP_LOGS_ON_ERROR=0
# shellcheck source=../tests/blackbox/lib.sh
source "$here/../tests/blackbox/lib.sh"
bb_require_tools xev xwininfo
BB_WINDOW_MANAGER=none bb_start_session 1024x768
close_x=1014 close_y=10

out=$bb__dir/kiosk_restart
mkdir -p "$out"
export ZVONKUSHKA_PROGRAM=$program ZVONKUSHKA_EXIT_KEY=$exit_key
export ZVONKUSHKA_EXIT_FILE=$bb__dir/kiosk-exit ZVONKUSHKA_KIOSK_CONFIG=/nonexistent ZVONKUSHKA_DATA=$demo
# Ends come faster than the launcher's guard against a broken data folder
# allows by default.
export ZVONKUSHKA_KIOSK_RESTARTS=1000
unset ZVONKUSHKA_OPTIONS ZVONKUSHKA_BLANK_AFTER

# The root window's children mapped and unmapped, each line stamped as it
# is read.
events=$out/events.fifo
mkfifo "$events"
stdbuf -oL xev -root -event substructure >"$events" 2>/dev/null &
bb__pids+=("$!")
exec {ev_fd}<"$events"

"$launcher" >"$out/launcher.log" 2>&1 &
launcher_pid=$!
bb__pids+=("$launcher_pid")
piano() { pgrep -P "$launcher_pid" -x zvonkushka | head -n 1; }
full_screen() { timeout 5 xwininfo -id "$1" 2>/dev/null | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { exit !(w == 1024 && h == 768) }'; }

# next_map OLD_WINDOW: blocks until OLD_WINDOW is unmapped (sets
# UNMAPPED_AT) and then a full-screen window is mapped (sets MAPPED_AT and
# MAPPED_ID).
next_map() {
    local old=$1 line kind t id
    MAPPED_AT="" MAPPED_ID="" UNMAPPED_AT=""
    while read -r -t 30 -u "$ev_fd" line; do
        t=$EPOCHREALTIME
        case $line in
            MapNotify*) kind=map ;;
            UnmapNotify*) kind=unmap ;;
            *) continue ;;
        esac
        # The window is on the next line: "event 0x..., window 0x..., ...".
        read -r -t 5 -u "$ev_fd" line || return 1
        id=$(sed -n 's/.* window \(0x[0-9a-f]*\),.*/\1/p' <<<"$line")
        if [[ $kind == unmap ]]; then
            [[ $id == "$old" && -z $UNMAPPED_AT ]] && UNMAPPED_AT=$t
        # The X server gives a new client the ids of one gone, so the new
        # window may well carry the old one's id: a window counts once the
        # old one is down.
        elif [[ -z $old || -n $UNMAPPED_AT ]] && full_screen "$id"; then
            MAPPED_AT=$t MAPPED_ID=$id
            return 0
        fi
    done
    return 1
}
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s-%s", lo, hi }'; }

next_map "" || bb_fail "no piano window within 30 s: $(tail -n 3 "$out/launcher.log")"
window=$MAPPED_ID
printf 'load at start: %s\n' "$(load)"
for ((r = 1; r <= rounds; r++)); do
    for how in button KILL; do
        # The old piano settled: its sound and its watchers up, as a child
        # finds it.
        sleep 2
        old_pid=$(piano)
        case $how in
            button)
                timeout 5 xdotool mousemove "$close_x" "$close_y"
                sleep 0.3
                t0=$EPOCHREALTIME
                timeout 5 xdotool click 1
                ;;
            KILL)
                t0=$EPOCHREALTIME
                kill -KILL "$old_pid"
                ;;
        esac
        if ! next_map "$window"; then
            echo "round $r, $how: no new window in 30 s: $(tail -n 3 "$out/launcher.log")"
            continue
        fi
        window=$MAPPED_ID
        from_end=$(ms_between "$t0" "$MAPPED_AT")
        gap=$(ms_between "$UNMAPPED_AT" "$MAPPED_AT")
        echo "$from_end" >>"$out/$how.end"
        echo "$gap" >>"$out/$how.gap"
        printf 'round %d, %-6s: new window %s ms after the %s, %s ms after the old window went (load %s)\n' \
            "$r" "$how" "$from_end" "$([[ $how == button ]] && echo click || echo kill)" "$gap" "$(load)"
    done
done
touch "$ZVONKUSHKA_EXIT_FILE"

med() { [[ -s $out/$1 ]] && median <"$out/$1" || echo "-"; }
span() { [[ -s $out/$1 ]] && range <"$out/$1" || echo "-"; }
printf '\n===== medians of %d rounds (load now %s) =====\n' "$rounds" "$(load)"
printf '%-44s %-22s %s\n' "figure" "median (range)" "target"
printf '%-44s %-22s %s\n' "Х clicked -> new window mapped" "$(med button.end) ms ($(span button.end))" "<= 300 ms"
printf '%-44s %-22s %s\n' "Х: old window gone -> new window mapped" "$(med button.gap) ms ($(span button.gap))" "<= 300 ms"
printf '%-44s %-22s %s\n' "SIGKILL -> new window mapped" "$(med KILL.end) ms ($(span KILL.end))" "<= 300 ms"
printf '%-44s %-22s %s\n' "SIGKILL: old window gone -> new window mapped" "$(med KILL.gap) ms ($(span KILL.gap))" "<= 300 ms"
