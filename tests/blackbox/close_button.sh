#!/bin/bash
# The program ends, with exit status 0, when its "Х" button is clicked and
# when it is asked to stop by a termination signal.
# usage: close_button.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3

# how         what is done
ways=(
    "button   1014 10"
    "TERM"
    "INT"
    "HUP"
)

bb_start_session 1024x768
failures=()
for row in "${ways[@]}"; do
    read -r how x y <<<"$row"
    bb_start_program "$program" "$demo"
    case $how in
        button) bb_click "$x" "$y" ;;
        *) bb_signal_program "$how" ;;
    esac
    bb_wait_exit 10
    bb_log "closed by $how: exit status $BB_EXIT_STATUS"
    ((BB_EXIT_STATUS == 0)) || failures+=("closing by $how gave exit status $BB_EXIT_STATUS")
done
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
