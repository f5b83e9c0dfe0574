#!/bin/bash
# What the window looks like: the screenshot is kept in the artifacts, and a
# few pixels whose colour the layout fixes are checked, at several screen
# sizes (the main panel is centred for the screen, the two small buttons sit
# at its right edge).
# usage: screenshot.sh PROGRAM WAVPROBE DEMO_DIR
# Three sessions in a row: each gets a share of the test's time.
BB_DEADLINE=${BB_DEADLINE:-35}
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3

white="255 255 255" face="192 192 192" shadow="128 128 128" black="0 0 0"

# Probe points relative to the main panel's top-left corner (PX, PY), or to
# the screen's right edge (W) for the small buttons. The help button shares
# its last column with the close button's first and lies above it, so that
# column shows the help button's dark edge.
#  name                          x            y       colour
probes=(
    "main-panel-top-left         PX+0         PY+0    $white"
    "main-panel-bottom-right     PX+696       PY+344  $shadow"
    "main-panel-inside           PX+4         PY+4    $shadow"
    "song-row-top-left           PX+8         PY+8    $white"
    "song-row-inside             PX+12        PY+12   $face"
    "white-key-13-body           PX+8+232+16  PY+310  $face"
    "black-key-2-body            PX+8+32+8    PY+240  $black"
    "close-button-top-edge       W-10         2       $white"
    "close-button-face           W-4          4       $face"
    "help-over-close-button      W-18         10      $black"
)
tolerance=8

# size       main panel's top-left (W/2 - 350, H/2 - 172)
sizes=(
    "1024x768  162 212"
    "800x600   50  128"
    "1280x1024 290 340"
)

# Takes a screenshot of the window at $size and checks every probe point;
# sets wrong to what is off, and succeeds when nothing is.
probes_right() {
    local miss
    wrong=()
    bb_screenshot "$shot"
    while IFS= read -r miss; do
        wrong+=("$size $miss")
    done < <(bb_probe_mismatches "$shot" "$px" "$py" "$width" "$tolerance" "${probes[@]}")
    ((${#wrong[@]} == 0))
}

failures=()
for size_row in "${sizes[@]}"; do
    read -r size px py <<<"$size_row"
    width=${size%x*}
    bb_start_session "$size"
    bb_start_program "$program" "$demo"
    shot=$(bb_artifacts)/window-$size.png
    # The window is looked at until it is drawn as it should be, or for 5 s.
    bb_poll 5 probes_right || failures+=("${wrong[@]}")
    bb_log "screenshot: $shot"
    bb_stop_session
done
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
