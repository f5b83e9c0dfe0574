#!/bin/bash
# The screen stays on while the piano runs: with the X server's screen saver
# set to come on after 2 idle seconds, it does not while the piano is there,
# and does again once the piano has ended. With --allow-screen-lock the
# piano leaves the screen saver alone.
# usage: screen_awake.sh PROGRAM WAVPROBE DEMO_DIR SCREENSAVERSTATE
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3 saverstate=$4
bb_require_tools xset
[[ -x $saverstate ]] || bb_fail "no screensaverstate at $saverstate"

idle=2      # seconds of idle time after which the screen saver comes on
wait_for=3.5  # seconds a check leaves it, well past that

bb_start_session 1024x768
timeout 5 xset s "$idle" "$idle" || bb_fail "cannot set the screen saver's timeout"

state() { timeout 5 "$saverstate"; }
# Idle for a while with no input at all, then the screen saver's state.
state_after_idle() {
    timeout 5 xset s reset
    sleep "$wait_for"
    state
}

failures=()
expect() { [[ $2 == "$3" ]] || failures+=("$1: the screen saver is $2, want $3"); }

expect "no piano" "$(state_after_idle)" on
bb_start_program "$program" "$demo"
expect "the piano running" "$(state_after_idle)" off
# Ended by a signal, not by a click, which would count as input.
bb_signal_program TERM
bb_wait_exit 10
expect "after the piano" "$(state_after_idle)" on

bb_start_program "$program" "$demo" --allow-screen-lock
expect "the piano with --allow-screen-lock" "$(state_after_idle)" on
bb_signal_program TERM
bb_wait_exit 10

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
