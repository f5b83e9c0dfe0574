#!/bin/bash
# The piano at a size for large screens and touchscreens: with --zoom fit on
# 1920 x 1080 the main panel spans about 1568 pixels (2.25 times its 697) and
# key 13, clicked where it is drawn, sounds F3; with the desktop's scale at
# 1.5 (QT_SCALE_FACTOR) on 1536 x 1152, key 13 at (627, 783) sounds F3 too;
# --zoom 4 on 1024 x 768, too large, is drawn at 1.25 as fit would, says so
# once in the log, and its "Х" at the top right closes it.
# usage: zoom.sh PROGRAM WAVPROBE DEMO_DIR
BB_DEADLINE=${BB_DEADLINE:-100}
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

key_hz=174.61
loud_rms=0.001
pitch_tolerance=0.02
shadow="128 128 128"

# key13_sounds X Y NAME: holds the key at a screen point and checks its pitch.
key13_sounds() {
    local x=$1 y=$2 name=$3 recording from len
    recording=$(bb_artifacts)/$name.wav
    bb_record_start "$recording"
    sleep 0.5
    bb_press "$x" "$y" 1.5
    bb_record_stop
    bb_assert_no_dialog
    bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
    from=$BB_FROM len=$BB_LEN
    bb_probe "$recording" "$from" "$len"
    bb_log "$name: key 13 at $x,$y: $BB_PROBE"
    bb_check "$name: key 13 is too quiet: rms $BB_RMS" "$BB_RMS > $loud_rms"
    bb_check "$name: key 13 sounds at $BB_HZ Hz, want $key_hz Hz within 2%" \
        "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"
}

# ---- --zoom fit on 1920 x 1080: factor 2.25 ----
factor=2.25
bb_start_session 1920x1080
bb_start_program "$program" "$demo" --zoom fit
shot=$(bb_artifacts)/zoom-fit-1920x1080.png
# Where Qt puts the window's own pixels: the screen seen at the factor,
# 853 x 480, and the main panel centred on it by the placement rule.
read -r lw lh <<<"$(awk -v f="$factor" 'BEGIN { printf "%d %d\n", 1920 / f, 1080 / f }')"
px=$((lw / 2 - 350)) py=$((lh / 2 - 172))
# A row through the main panel just inside its top edge is its shadow colour
# from one side to the other.
row=$(awk -v p="$py" -v f="$factor" 'BEGIN { printf "%d", (p + 4) * f }')
# 697 wide less its one-pixel light edge at each side, at 2.25 pixels each;
# looked at until the window is drawn so, or for 5 s.
span=0
panel_spans() {
    bb_screenshot "$shot"
    span=$(timeout 20 convert "$shot" -crop "1920x1+0+$row" +repage -depth 8 txt:- |
        sed -n 's/^\([0-9]*\),0: *(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3 \4/p' |
        awk -v c="$shadow" 'BEGIN { split(c, s) }
            ($2 - s[1]) ^ 2 + ($3 - s[2]) ^ 2 + ($4 - s[3]) ^ 2 < 100 { if (first == "") first = $1; last = $1 }
            END { print (first == "" ? 0 : last - first + 1) }')
    ((span > 1540 && span < 1575))
}
bb_poll 5 panel_spans || true
bb_log "screenshot: $shot; the main panel's shadow spans $span pixels on row $row"
bb_check "the main panel spans $span pixels, want about 1568" "$span > 1540 && $span < 1575"
read -r kx ky <<<"$(awk -v x="$((px + 8 + 8 + 232 + 16))" -v y="$((py + 192 + 8 + 110))" -v f="$factor" \
    'BEGIN { printf "%d %d\n", x * f, y * f }')"
key13_sounds "$kx" "$ky" zoom-fit
bb_stop_session

# ---- the desktop's scale at 1.5 on 1536 x 1152 ----
bb_start_session 1536x1152
export QT_SCALE_FACTOR=1.5
bb_start_program "$program" "$demo"
unset QT_SCALE_FACTOR
sleep 1
bb_screenshot "$(bb_artifacts)/scale-1.5-1536x1152.png"
key13_sounds 627 783 scale-1.5
bb_stop_session

# ---- --zoom 4 on 1024 x 768: brought down to fit's 1.25 ----
bb_start_session 1024x768
bb_start_program "$program" "$demo" --zoom 4
reduced=$(grep -c 'zoom 4 does not fit the 1024 x 768 screen: drawing at 1.25' "$BB_PROGRAM_LOG" || true)
bb_check "the log says $reduced times that the zoom was reduced, want once" "$reduced == 1"
# "Х" is 17 points wide at 18 points from the right edge of the 819-point
# screen, 2 from the top: its middle at 1.25 pixels a point.
bb_click 1011 13
bb_wait_exit 10
bb_check "\"Х\" at 1011,13 closed the piano with status $BB_EXIT_STATUS, want 0" "$BB_EXIT_STATUS == 0"
bb_stop_session
bb_log "PASS"
