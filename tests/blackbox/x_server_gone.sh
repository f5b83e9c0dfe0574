#!/bin/bash
# The X server goes away under the running piano (the login session ended,
# the server crashed) while a song plays and while a key is held: nothing of
# the program is left afterwards, neither the piano nor the watcher that
# brings the desktop's bars back.
# usage: x_server_gone.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

# what      x    y     (1024x768: song button 1, key 13)
cases=(
    "song      222  268"
    "key       418  522"
)
loud_rms=0.001   # the song or the key is heard before the server goes
gone_within=10   # seconds for every process of the program to end

# Running, not a zombie waiting for its parent.
alive() { [[ -e /proc/$1 && $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) != Z ]]; }
none_alive() {
    local pid
    for pid in "$@"; do alive "$pid" && return 1; done
    return 0
}

failures=()
for row in "${cases[@]}"; do
    read -r what x y <<<"$row"
    BB_NAME=x_server_gone_$what
    bb_start_session 1024x768
    bb_start_program "$program" "$demo"
    piano=$BB_PROGRAM_PID
    mapfile -t watchers < <(pgrep -P "$piano")
    ((${#watchers[@]} == 1)) || bb_fail "the piano should have one watcher process, has: ${watchers[*]}"
    recording=$(bb_artifacts)/$what.wav
    bb_record_start "$recording"
    case $what in
        song) bb_click "$x" "$y" ;;
        key)
            bb_move "$x" "$y"
            timeout 5 xdotool mousedown 1 || bb_fail "xdotool cannot press the key"
            ;;
    esac
    sleep 1.5
    from=$(bb_record_position)
    bb_record_until "$(awk -v f="$from" 'BEGIN { print f + 0.5 }')"
    bb_probe "$recording" "$from" 0.5
    bb_check "the $what is not heard before the server goes (rms $BB_RMS)" "$BB_RMS > $loud_rms"

    bb_kill_x_server
    if ! bb_poll "$gone_within" none_alive "$piano" "${watchers[@]}"; then
        failures+=("$what: still running ${gone_within}s after the X server went: $(ps -o pid=,comm= -p "$piano,${watchers[0]}" | tr '\n' ' ')")
    fi
    wait "$piano" 2>/dev/null
    bb__prog_pid=""
    bb_log "$what: the piano and its watcher ended"
    bb_stop_session
done
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
