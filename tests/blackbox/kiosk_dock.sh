#!/bin/bash
# The desktop's bars while the program runs: a dock is hidden when the
# program starts and shown again within 2 s of its end, whether by its "Х"
# button, by a termination signal, killed outright (SIGKILL, which no
# program can catch), by a crash (SIGSEGV) or by the X server dropping its
# connection (xkill). After a close the keyboard focus goes back to the
# window that had it before.
# usage: kiosk_dock.sh PROGRAM WAVPROBE DEMO_DIR DOCKWINDOW
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3 dockwindow=$4
bb_require_tools xwininfo xmessage xkill

close_x=1014 close_y=10
[[ -x $dockwindow ]] || bb_fail "no dockwindow at $dockwindow"

bb_start_session 1024x768

map_state() { timeout 5 xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Map State: *//p'; }
dock_is() { [[ $(map_state "$dock") == "$1" ]]; }
focus() { timeout 5 xdotool getwindowfocus 2>/dev/null; }
focus_is() { [[ $(focus) == "$1" ]]; }
focus_not_on() { ! focus_is "$1"; }
dock_hidden() { ! dock_is IsViewable; }

bb_spawn dock "$dockwindow" top
dock_out=$BB_SPAWN_LOG
bb_poll 10 grep -q '^0x' "$dock_out" || bb_fail "the dock did not start: $(cat "$dock_out")"
dock=$(head -n 1 "$dock_out")
bb_poll 10 dock_is IsViewable || bb_fail "the dock $dock is not shown: $(map_state "$dock")"

# A window of another program that has the keyboard focus.
bb_spawn other xmessage -name bbother -geometry 300x100+100+300 "another program"
other=""
find_other() { other=$(timeout 5 xdotool search --onlyvisible --classname bbother 2>/dev/null | head -n 1); [[ -n $other ]]; }
bb_poll 10 find_other || bb_fail "the other window did not appear"

failures=()
for how in button TERM KILL SEGV xkill; do
    timeout 10 xdotool windowactivate --sync "$other" >/dev/null 2>&1
    timeout 10 xdotool windowfocus --sync "$other" >/dev/null 2>&1
    bb_poll 10 focus_is "$other" || bb_fail "the other window cannot be given the focus (it is on $(focus))"
    before=$(focus)
    bb_log "$how: the dock $dock is $(map_state "$dock"), the focus on $before"

    bb_start_program "$program" "$demo"
    # The program's window takes the focus; else its return below would
    # say little.
    bb_poll 10 focus_not_on "$before" ||
        bb_log "$how: note: the focus stays on $before while the program runs"
    if bb_poll 10 dock_hidden; then
        bb_log "$how: the dock is $(map_state "$dock") while the program runs"
    else
        bb_screenshot "$(bb_artifacts)/dock-$how.png"
        failures+=("$how: the dock is still shown while the program runs (see $(bb_artifacts)/dock-$how.png)")
    fi
    case $how in
        button) bb_click "$close_x" "$close_y" ;;
        xkill) timeout 5 xkill -id "$BB_WINDOW" >/dev/null || bb_fail "xkill failed" ;;
        *) bb_signal_program "$how" ;;
    esac
    bb_wait_exit 10
    # Without its X connection the toolkit ends the program as it sees fit,
    # so that status is only told.
    case $how in
        button | TERM) want_status=0 ;;
        xkill) want_status="" ;;
        *) want_status=$((128 + $(kill -l "$how"))) ;;
    esac
    bb_log "$how: the program ended with status $BB_EXIT_STATUS"
    [[ -z $want_status ]] || ((BB_EXIT_STATUS == want_status)) ||
        failures+=("$how: the program ended with status $BB_EXIT_STATUS, want $want_status")
    bb_poll 2 dock_is IsViewable ||
        failures+=("$how: the dock is $(map_state "$dock") 2 s after the program ended, want shown again")
    # A killed program closes nothing; where the focus goes then is the
    # window manager's choice.
    if [[ $how == button || $how == TERM ]]; then
        bb_poll 10 focus_is "$before" ||
            failures+=("$how: the focus is on $(focus) after the program ended, want $before as before it started")
    fi
    bb_log "$how: after the end the dock is $(map_state "$dock"), the focus on $(focus)"
done

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
