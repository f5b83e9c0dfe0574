#!/bin/bash
# The kiosk session on a bare X server, no window manager: the launcher
# starts the piano full screen, the screen saver is off and key 13 sounds;
# the piano is back within 2 s after its "Х" button and after SIGKILL, and
# the killed one's bars watcher is gone; Ctrl+Alt+Shift+Q and the way-out
# file each end the session with no process left; a piano that keeps
# failing (a data folder that is not there) is started at most 5 times in
# 30 s, then the launcher pauses and says why; the log has no shell notices.
# usage: kiosk_session.sh PROGRAM WAVPROBE DEMO_DIR LAUNCHER EXIT_KEY
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3 launcher=$4 exit_key=$5
[[ -x $launcher ]] || bb_fail "no kiosk launcher at $launcher"
[[ -x $exit_key ]] || bb_fail "no way-out key helper at $exit_key"
bb_require_tools xwininfo xset

close_x=1014 close_y=10
key_x=418 key_y=522 key_hz=174.61   # key 13
back_within=2     # seconds from an end to the next piano's window
loud_rms=0.001
pitch_tolerance=0.02

BB_WINDOW_MANAGER=none bb_start_session 1024x768
exit_file=$bb__dir/kiosk-exit
rm -f "$exit_file"
export ZVONKUSHKA_PROGRAM=$program ZVONKUSHKA_EXIT_KEY=$exit_key ZVONKUSHKA_EXIT_FILE=$exit_file
export ZVONKUSHKA_KIOSK_CONFIG=/nonexistent ZVONKUSHKA_DATA=$demo
unset ZVONKUSHKA_OPTIONS ZVONKUSHKA_BLANK_AFTER

failures=()
launcher_pid="" launcher_log=""
# start_launcher NAME: runs the launcher as the display manager would.
start_launcher() {
    launcher_log=$(bb_artifacts)/$1.log
    "$launcher" >"$launcher_log" 2>&1 &
    launcher_pid=$!
    bb__pids+=("$launcher_pid")
}
current_piano() { pgrep -P "$launcher_pid" -x zvonkushka 2>/dev/null | head -n 1; }
key_helper() { pgrep -P "$launcher_pid" -x kiosk-exit-key 2>/dev/null; }
# wait_piano OLD_PID SECONDS: waits for a piano other than OLD_PID to show
# its window; sets piano and BB_WINDOW.
new_piano_shown() {
    piano=$(current_piano)
    [[ -n $piano && $piano != "$1" ]] || return 1
    bb__prog_pid=$piano
    BB_WINDOW=""
    bb__find_main_window && [[ -n $BB_WINDOW ]]
}
wait_piano() { bb_poll "$2" new_piano_shown "$1"; }
alive() { [[ -e /proc/$1 && $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) != Z ]]; }
none_alive() {
    local pid
    for pid in "$@"; do [[ -n $pid ]] && alive "$pid" && return 1; done
    return 0
}
# The session ended: the launcher exited 0 and nothing of it runs.
expect_session_ended() {
    local how=$1 seconds=$2
    shift 2
    if ! bb_poll "$seconds" none_alive "$launcher_pid" "$@"; then
        failures+=("$how: still running $seconds s later: $(ps -o pid=,comm= -p "$(IFS=,; echo "$launcher_pid,$*")" | tr '\n' ' ')")
        return
    fi
    wait "$launcher_pid"
    local status=$?
    ((status == 0)) || failures+=("$how: the launcher exited with status $status")
    grep -q "ending the kiosk session" "$launcher_log" || failures+=("$how: the launcher did not say why it ended")
    bb_log "$how: the session ended with nothing left"
}

# ---- started full screen, sounding, back after Х and after SIGKILL ----
start_launcher kiosk
wait_piano "" 30 || bb_fail "no piano window within 30 s: $(tail -n 5 "$launcher_log")"
geometry=$(timeout 5 xwininfo -id "$BB_WINDOW" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
[[ $geometry == "1024x768+0+0" ]] || failures+=("the piano's window is $geometry, not the whole screen")
grep -q "data $demo" "$launcher_log" || failures+=("the launcher did not take the data folder given")
# The X server's screen saver is off for the session.
saver_timeout=$(timeout 5 xset q | sed -n 's/^ *timeout: *\([0-9]*\).*/\1/p')
[[ $saver_timeout == 0 ]] || failures+=("the screen saver's timeout is \"$saver_timeout\" in the kiosk session, not 0 (off)")
sleep 1
recording=$(bb_artifacts)/kiosk_session.wav
bb_record_start "$recording"
bb_press "$key_x" "$key_y" 1.5
bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
bb_record_until "$BB_UP_AT"
bb_record_stop
bb_probe "$recording" "$BB_FROM" "$BB_LEN"
bb_check "key 13 is not heard in the kiosk session ($BB_PROBE)" "$BB_RMS > $loud_rms"
bb_check "key 13 sounds at $BB_HZ Hz, not $key_hz" \
    "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"

for how in button KILL; do
    old=$piano
    mapfile -t old_watchers < <(pgrep -P "$old")
    case $how in
        button) bb_click "$close_x" "$close_y" ;;
        KILL) kill -KILL "$old" ;;
    esac
    ended_at=$EPOCHREALTIME
    bb_poll 5 none_alive "$old" || { failures+=("$how: the piano did not end"); continue; }
    if wait_piano "$old" "$back_within"; then
        bb_log "$how: a new piano's window $(awk -v a="$ended_at" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s later"
    elif wait_piano "$old" 20; then
        failures+=("$how: the new piano's window came $(awk -v a="$ended_at" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s after the end, not within $back_within s")
    else
        failures+=("$how: no new piano after the end: $(tail -n 3 "$launcher_log")")
    fi
    bb_poll 5 none_alive "${old_watchers[@]}" || failures+=("$how: the ended piano's watcher stays behind")
done
# The session's log holds its own lines and the piano's, not the shell's
# notice of a killed job.
noise=$(grep -E '^(/|bash: )|Killed' "$launcher_log")
[[ -z $noise ]] || failures+=("shell notices in the session's log: $noise")
grep -q "the piano ended (status 137): it was ended by SIGKILL" "$launcher_log" ||
    failures+=("the session did not say that the piano was killed: $(tail -n 3 "$launcher_log")")

# ---- the way out by the keyboard ----
helper=$(key_helper)
mapfile -t watchers < <(pgrep -P "$piano")
sleep 0.5
timeout 5 xdotool key ctrl+alt+shift+q || bb_fail "xdotool cannot press Ctrl+Alt+Shift+Q"
expect_session_ended "Ctrl+Alt+Shift+Q" 10 "$piano" "$helper" "${watchers[@]}"
bb__prog_pid=""

# ---- the way out by the file; one left from before does not count ----
touch -d '-1 hour' "$exit_file"
start_launcher kiosk-file
wait_piano "" 30 || bb_fail "no piano window in the second session: $(tail -n 5 "$launcher_log")"
sleep 1
alive "$launcher_pid" || failures+=("an old way-out file ended the new session")
helper=$(key_helper)
mapfile -t watchers < <(pgrep -P "$piano")
touch "$exit_file"
expect_session_ended "the way-out file" 10 "$piano" "$helper" "${watchers[@]}"
bb__prog_pid=""
rm -f "$exit_file"

# ---- a piano that cannot start: at most 5 starts in 30 s, then a pause ----
ZVONKUSHKA_DATA=/nonexistent/zvonkushka ZVONKUSHKA_KIOSK_PAUSE=3 start_launcher kiosk-broken
paused() { grep -q "ended 5 times within 30 s; waiting 3 s" "$launcher_log"; }
if bb_poll 15 paused; then
    ends_before=$(sed -n '1,/ended 5 times within/p' "$launcher_log" | grep -c "the piano ended (status 2)")
    ((ends_before == 5)) || failures+=("$ends_before ends before the pause, not 5")
    grep -q "waiting 3 s before starting it again (the last time, status 2: the data folder /nonexistent/zvonkushka cannot be used)" "$launcher_log" ||
        failures+=("the pause does not name the data folder: $(grep 'ended 5 times' "$launcher_log")")
    sleep 1.5
    ends_during=$(sed -n "/ended 5 times within/,\$p" "$launcher_log" | grep -c "the piano ended (status")
    ((ends_during == 0)) || failures+=("the piano was started during the pause")
    restarted() { (($(grep -c "the piano ended (status 2)" "$launcher_log") > 5)); }
    bb_poll 5 restarted || failures+=("the piano was not started again after the pause")
else
    failures+=("no pause after the piano kept failing: $(tail -n 3 "$launcher_log")")
fi
helper=$(key_helper)
touch "$exit_file"
expect_session_ended "the way-out file, failing piano" 10 "$helper"

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
