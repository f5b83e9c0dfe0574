#!/bin/bash
# The pointer is kept on the program's screen: with two monitors side by
# side the window covers the first one only, and a pointer moved onto the
# second is brought back within a moment; on one monitor the pointer moves
# freely everywhere inside the window.
# usage: kiosk_monitors.sh PROGRAM WAVPROBE DEMO_DIR
# Two sessions in a row: each gets a share of the test's time.
BB_DEADLINE=${BB_DEADLINE:-50}
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3
bb_require_tools xrandr xwininfo

# Where the pointer is sent on the second monitor (x 1024..2047).
outside=(
    "1500 300"
    "2047 767"
    "1024 0"
    "1800 700"
)
back_within=1       # seconds; the guard looks every 50 ms
# Points inside the single monitor's window, edges and corners included.
inside=(
    "0 0" "1023 0" "1023 767" "0 767" "512 384" "418 522" "1014 10"
    "300 100" "700 600" "1 400" "1022 400" "512 1" "512 766" "100 700"
    "900 50" "222 268" "798 268" "650 450" "40 40" "980 720"
)
settle=0.1          # seconds at each point: two of the guard's turns

failures=()
geometry() {
    timeout 5 xwininfo -id "$BB_WINDOW" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }'
}
pointer_left_of() { local x; read -r x _ <<<"$(bb_pointer)"; [[ -n $x ]] && ((x < $1)); }

# Two monitors of 1024x768 on one screen of 2048x768.
bb_start_session 2048x768
if ! timeout 10 xrandr --setmonitor bbleft 1024/271x768/203+0+0 screen ||
    ! timeout 10 xrandr --setmonitor bbright 1024/271x768/203+1024+0 none; then
    bb_skip "the X server cannot split its screen into monitors"
fi
bb_log "monitors: $(timeout 5 xrandr --listmonitors | tail -n +2 | tr -s ' ' | tr '\n' ';')"
bb_start_program "$program" "$demo"
# The window manager may place the window a moment after it is shown.
covers_first() { got=$(geometry); [[ $got == "1024x768+0+0" ]]; }
if ! bb_poll 5 covers_first; then
    bb_screenshot "$(bb_artifacts)/two-monitors.png"
    failures+=("on two monitors the window covers $got, want the first monitor 1024x768+0+0 (see $(bb_artifacts)/two-monitors.png)")
fi
for row in "${outside[@]}"; do
    read -r x y <<<"$row"
    timeout 5 xdotool mousemove "$x" "$y" || bb_fail "xdotool cannot move to $x,$y"
    start=$(date +%s%N)
    if bb_poll "$back_within" pointer_left_of 1024; then
        bb_log "pointer sent to $x,$y: back at $(bb_pointer) after $((($(date +%s%N) - start) / 1000000)) ms"
    else
        failures+=("the pointer sent to $x,$y on the second monitor is still at $(bb_pointer) after ${back_within}s")
    fi
done
bb_assert_no_dialog
bb_signal_program TERM
bb_wait_exit 10
bb_stop_session

# One monitor: the guard must leave a pointer inside the window alone.
bb_start_session 1024x768
bb_start_program "$program" "$demo"
sleep 1
for p in "${inside[@]}"; do
    read -r x y <<<"$p"
    bb_move "$x" "$y"
    sleep "$settle"
    got=$(bb_pointer)
    [[ $got == "$p" ]] || failures+=("the pointer moved to $p inside the window was moved on to $got")
done
bb_log "pointer visited ${#inside[@]} points inside the window"
bb_assert_no_dialog
bb_signal_program TERM
bb_wait_exit 10

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
