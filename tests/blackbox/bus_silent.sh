#!/bin/bash
# A D-Bus bus that takes the connection and never answers holds neither the
# start nor the end:
# - with such a session bus the window comes within 2 s, key 13 sounds, and
#   one line in the log says the bus does not answer;
# - with such a system bus and no right to real-time priority (the kiosk's
#   user), "Х" and SIGTERM end the piano within a second, and one line says
#   the sound plays at normal priority and why.
# usage: bus_silent.sh PROGRAM WAVPROBE DEMO_DIR SILENTBUS
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3 silentbus=$4

key13_x=418 key_y=522 key13_hz=174.61
close_x=1014 close_y=10
window_within=2
ended_within=1
# The lines are looked for in English.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

[[ -x $silentbus ]] || bb_fail "no silentbus at $silentbus"
bb_require_tools setpriv prlimit
bb_start_session 1024x768
buses=$(mktemp -d "$bb__dir/work/buses.XXXXXX")
for bus in session system; do
    bb_spawn "$bus-bus" "$silentbus" "$buses/$bus"
    bb_poll 10 grep -q listening "$BB_SPAWN_LOG" || bb_fail "the silent $bus bus did not start: $(cat "$BB_SPAWN_LOG")"
done

# The session bus.
DBUS_SESSION_BUS_ADDRESS=unix:path=$buses/session bb_launch_watched "$program" "$demo"
took=$(awk -v a="$BB_EXEC_TIME" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
bb_log "session bus: the window came after ${took}s"
bb_check "session bus: the window came after ${took}s, want at most ${window_within}s" "$took <= $window_within"
bb_wait_window
bb_key_sounds session-bus "$key13_x" "$key_y" "$key13_hz"
lines=$(grep -c 'zvonkushka\.desktop warning: the session bus unix:path=.* does not answer' "$BB_PROGRAM_LOG")
((lines == 1)) || bb_fail "session bus: want one line on the silent bus, got $lines: $(head -c 800 "$BB_PROGRAM_LOG")"
bb_signal_program TERM
bb_wait_exit 10

# The system bus, for a user without real-time rights: no CAP_SYS_NICE,
# RLIMIT_RTPRIO 0, so the priority is asked of RealtimeKit on that bus.
unprivileged=$buses/unprivileged
printf '#!/bin/sh\nexec setpriv --bounding-set -sys_nice --inh-caps -sys_nice prlimit --rtprio=0:0 "$@"\n' >"$unprivileged"
chmod +x "$unprivileged"
"$unprivileged" grep -q '^CapEff:.*' /proc/self/status || bb_skip "setpriv cannot drop CAP_SYS_NICE here"
normal='zvonkushka\.sound: the sound is rendered at normal priority, .*no system bus: no answer within 1000 ms'
# "Х" once the priority's helper has given up on the bus (one line says
# so), then SIGTERM and the X server's end while it still waits.
for row in "button 1.5" "TERM 0" "X 0"; do
    read -r how after <<<"$row"
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$buses/system bb_start_program "$unprivileged" "$demo" "$program"
    sleep "$after"
    piano=$BB_PROGRAM_PID
    asked=$EPOCHREALTIME
    case $how in
        button) bb_click "$close_x" "$close_y" ;;
        X) bb_kill_x_server ;;
        *) bb_signal_program "$how" ;;
    esac
    bb_poll 10 bb__gone "$piano"
    took=$(awk -v a="$asked" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    bb_log "system bus: ended by $how after ${took}s"
    bb_check "system bus: ended by $how, the piano ended after ${took}s, want at most ${ended_within}s" \
        "$took <= $ended_within"
    wait "$piano" 2>/dev/null
    bb__prog_pid=""
    if [[ $how == button ]]; then
        lines=$(grep -cE "$normal" "$BB_PROGRAM_LOG")
        ((lines == 1)) || bb_fail "system bus: want one line on the silent bus, got $lines: $(head -c 800 "$BB_PROGRAM_LOG")"
    fi
done
bb_log "PASS"
