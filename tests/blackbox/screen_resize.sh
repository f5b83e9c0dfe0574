#!/bin/bash
# The screen changes size while the piano runs (a resolution set with
# xrandr): the window follows it, the main panel and the buttons at the top
# right stand where a start on the new size puts them, and key 13 sounds at
# its new place. Larger, then smaller than at start; with a window manager
# and without one.
# Xvfb can only shrink below the size it started with, so it starts at the
# largest and is set to the first size before the piano starts.
# usage: screen_resize.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3
bb_require_tools xrandr xwininfo

white="255 255 255" face="192 192 192" shadow="128 128 128"
tolerance=8
key_hz=174.61   # key 13
loud_rms=0.001
pitch_tolerance=0.02
# Probe points as in screenshot.sh: relative to the main panel's corner
# (PX, PY), or to the screen's right edge (W).
probes=(
    "main-panel-top-left         PX+0         PY+0    $white"
    "main-panel-bottom-right     PX+696       PY+344  $shadow"
    "main-panel-inside           PX+4         PY+4    $shadow"
    "white-key-13-body           PX+8+232+16  PY+310  $face"
    "close-button-top-edge       W-10         2       $white"
    "close-button-face           W-4          4       $face"
)

# set_size WxH: the screen's size as a monitor's new resolution sets it.
set_size() {
    local mode=$1 w=${1%x*} h=${1#*x}
    if [[ $mode != 1280x1024 ]] && ! xrandr | grep -q "^ *${mode}_bb "; then
        # Xvfb checks no timings; these only make a valid mode.
        timeout 5 xrandr --newmode "${mode}_bb" 60 "$w" $((w + 8)) $((w + 16)) $((w + 24)) \
            "$h" $((h + 1)) $((h + 2)) $((h + 3)) || bb_fail "xrandr cannot make the mode $mode"
        timeout 5 xrandr --addmode screen "${mode}_bb" || bb_fail "xrandr cannot add the mode $mode"
    fi
    [[ $mode == 1280x1024 ]] || mode=${mode}_bb
    timeout 5 xrandr --output screen --mode "$mode" --fb "$1" || bb_fail "xrandr cannot set $1"
    [[ $(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p') == "$1" ]] ||
        bb_fail "the screen did not become $1"
}
window_geometry() {
    timeout 5 xwininfo -id "$BB_WINDOW" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }'
}
window_is() { [[ $(window_geometry) == "$1" ]]; }

failures=()
# check SIZE: the window covers the screen of SIZE and the controls stand
# where a start on it puts them.
check() {
    local size=$1 width=${1%x*} height=${1#*x} px py shot miss
    px=$((width / 2 - 350)) py=$((height / 2 - 172))
    if ! bb_poll 5 window_is "$size+0+0"; then
        failures+=("at $size the window is $(window_geometry)")
        return
    fi
    sleep 0.5
    shot=$(bb_artifacts)/resized-$size.png
    bb_screenshot "$shot"
    while IFS= read -r miss; do
        failures+=("$size: $miss (screenshot $shot)")
    done < <(bb_probe_mismatches "$shot" "$px" "$py" "$width" "$tolerance" "${probes[@]}")
    # Key 13 where it now stands, on its lower part.
    bb_record_start "$(bb_artifacts)/key-$size.wav"
    bb_press $((px + 8 + 232 + 16)) $((py + 310)) 1.2
    bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
    bb_record_until "$BB_UP_AT"
    bb_record_stop
    bb_probe "$(bb_artifacts)/key-$size.wav" "$BB_FROM" "$BB_LEN"
    awk "BEGIN { exit !($BB_RMS > $loud_rms && $BB_HZ > $key_hz * (1 - $pitch_tolerance) &&
                        $BB_HZ < $key_hz * (1 + $pitch_tolerance)) }" ||
        failures+=("$size: key 13 at its place does not sound at $key_hz Hz ($BB_PROBE)")
    bb_log "$size: window, panel, buttons and key 13 in place"
}

# With a window manager, as on a desktop, and on a bare X server, as in the
# kiosk session, where nothing but the piano itself follows the screen.
for wm in openbox none; do
    BB_NAME=screen_resize_$wm
    BB_WINDOW_MANAGER=$wm bb_start_session 1280x1024
    set_size 1024x768
    bb_start_program "$program" "$demo"
    sleep 1
    check 1024x768
    sizes=(1280x1024 800x600)
    [[ $wm == none ]] && sizes=(1280x1024)
    for size in "${sizes[@]}"; do
        set_size "$size"
        check "$size"
    done
    bb_assert_no_dialog
    bb_stop_session
done
# zoom_panel_spans FACTOR SIZE: the main panel, centred on the screen the
# window sees at FACTOR, spans the panel's 697 points less its light edges
# at FACTOR pixels a point on a row just inside its top edge; looked at until
# it is drawn so, or for 5 s. Sets px and py, its corner in the window's points.
zoom_panel_spans() {
    local factor=$1 width=${2%x*} height=${2#*x} row want
    read -r px py row want <<<"$(awk -v f="$factor" -v w="$width" -v h="$height" 'BEGIN {
        px = int(int(w / f) / 2) - 350; py = int(int(h / f) / 2) - 172
        printf "%d %d %d %d\n", px, py, (py + 4) * f, 695 * f }')"
    shot=$(bb_artifacts)/zoom-$factor-$2.png span=0
    spans() {
        bb_screenshot "$shot"
        span=$(timeout 20 convert "$shot" -crop "${width}x1+0+$row" +repage -depth 8 txt:- |
            sed -n 's/^\([0-9]*\),0: *(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3 \4/p' |
            awk -v c="$shadow" 'BEGIN { split(c, s) }
                ($2 - s[1]) ^ 2 + ($3 - s[2]) ^ 2 + ($4 - s[3]) ^ 2 < 100 { if (first == "") first = $1; last = $1 }
                END { print (first == "" ? 0 : last - first + 1) }')
        ((span > want - 12 && span < want + 12))
    }
    bb_poll 5 spans ||
        failures+=("zoom $factor at $2: the main panel spans $span pixels on row $row, want about $want (screenshot $shot)")
}

# --zoom fit follows the screen: chosen again for the new size, 1.25 at
# 1024 x 768 and 1.5 at 1280 x 1024, the main panel centred at it and key 13
# sounding where it is drawn.
BB_NAME=screen_resize_zoom_fit
BB_WINDOW_MANAGER=none bb_start_session 1280x1024
set_size 1024x768
bb_start_program "$program" "$demo" --zoom fit
set_size 1280x1024
zoom_panel_spans 1.5 1280x1024
bb_record_start "$(bb_artifacts)/key-zoom-fit.wav"
bb_press "$(awk -v x=$((px + 8 + 232 + 16)) 'BEGIN { printf "%d", x * 1.5 }')" \
    "$(awk -v y=$((py + 310)) 'BEGIN { printf "%d", y * 1.5 }')" 1.2
bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
bb_record_until "$BB_UP_AT"
bb_record_stop
bb_probe "$(bb_artifacts)/key-zoom-fit.wav" "$BB_FROM" "$BB_LEN"
awk "BEGIN { exit !($BB_RMS > $loud_rms && $BB_HZ > $key_hz * (1 - $pitch_tolerance) &&
                    $BB_HZ < $key_hz * (1 + $pitch_tolerance)) }" ||
    failures+=("--zoom fit at 1280x1024: key 13 at its place does not sound at $key_hz Hz ($BB_PROBE)")
bb_assert_no_dialog
bb_stop_session

# --zoom 1.5, which fits 1280 x 1024, is brought down to 1.25 on 1024 x 768
# with one line in the log, and goes back to 1.5 when the screen grows again.
BB_NAME=screen_resize_zoom_asked
BB_WINDOW_MANAGER=none bb_start_session 1280x1024
bb_start_program "$program" "$demo" --zoom 1.5
set_size 1024x768
zoom_panel_spans 1.25 1024x768
reduced=$(grep -c 'zoom 1.5 does not fit the 1024 x 768 screen: drawing at 1.25' "$BB_PROGRAM_LOG" || true)
((reduced == 1)) || failures+=("the log says $reduced times that --zoom 1.5 was brought down at 1024x768, want once")
set_size 1280x1024
zoom_panel_spans 1.5 1280x1024
bb_assert_no_dialog
bb_stop_session

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
