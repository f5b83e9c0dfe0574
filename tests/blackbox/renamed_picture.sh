#!/bin/bash
# A teacher's photo renamed fon.bmp without being converted, as a PNG and as
# a JPEG file: the window comes without a box, its start-up runs to the end
# (the main panel centred), and the picture is tiled over the window from
# its top-left corner.
# usage: renamed_picture.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3

# The tile: 32 x 32 pixels in four quarters of their own colour, so a
# pixel's colour tells where in the tile it is.
quarters=("200 40 40" "40 160 40" "40 40 200" "220 200 40")  # top-left, top-right, bottom-left, bottom-right
# The strip left of the main panel (1024x768: the panel's left edge is at
# 162), where only the background shows.
area=128x256+8+256
tolerance=24  # JPEG's loss on flat quarters, with room
panel_x=162 panel_y=212 white="255 255 255"

make_tile() {
    local c=("${quarters[@]}")
    timeout 20 convert -size 32x32 "xc:rgb(${c[0]// /,})" \
        -fill "rgb(${c[1]// /,})" -draw 'rectangle 16,0 31,15' \
        -fill "rgb(${c[2]// /,})" -draw 'rectangle 0,16 15,31' \
        -fill "rgb(${c[3]// /,})" -draw 'rectangle 16,16 31,31' \
        -quality 95 "$1" || bb_fail "cannot make the tile $1"
}

# Counts the pixels of the area, 4 or more pixels from a quarter's edge,
# whose colour is not the quarter's their place in the tiling gives.
wrong_pixels() {
    timeout 20 convert "$1" -crop "$area" +repage -depth 8 txt:- |
        awk -v ox="${area#*+}" -v t="$tolerance" -v q="${quarters[*]}" '
            BEGIN { split(ox, o, "+"); split(q, c, " ") }
            /^[0-9]/ {
                split($1, p, "[,:]"); x = p[1] + o[1]; y = p[2] + o[2]
                if (x % 16 < 4 || x % 16 > 11 || y % 16 < 4 || y % 16 > 11) next
                i = (y % 32 >= 16) * 2 + (x % 32 >= 16)
                match($2, /[0-9.]+,[0-9.]+,[0-9.]+/); split(substr($2, RSTART, RLENGTH), g, ",")
                checked++
                for (k = 1; k <= 3; k++) {
                    d = c[i * 3 + k] - g[k]
                    if (d > t || -d > t) { wrong++; break }
                }
            }
            END { if (checked < 1000) print "none checked"; else print wrong + 0 }'
}

failures=()
bb_start_session 1024x768
for format in PNG JPEG; do
    bb_data_dir "$demo"
    rm -f "$BB_DATA"/fon*.bmp
    make_tile "$format:$BB_DATA/fon.bmp"
    bb_start_program "$program" "$BB_DATA"
    # Looked at until the tiling shows, or for 10 s.
    shot=$(bb_artifacts)/renamed-$format.png
    wrong=""
    tiled() { bb_screenshot "$shot"; wrong=$(wrong_pixels "$shot"); [[ $wrong == 0 ]]; }
    bb_poll 10 tiled || true
    bb_assert_no_dialog
    read -r r g b <<<"$(bb_pixel "$shot" "$panel_x" "$panel_y")"
    bb_log "$format as fon.bmp: $wrong pixels off the tiling; main panel's corner ($r,$g,$b)"
    [[ $wrong == 0 ]] || failures+=("$format as fon.bmp: $wrong pixels are not the tile's (screenshot $shot)")
    [[ "$r $g $b" == "$white" ]] ||
        failures+=("$format as fon.bmp: the main panel's corner at $panel_x,$panel_y is ($r,$g,$b), want ($white)")
    grep -q "is a $format picture under another name" "$BB_PROGRAM_LOG" ||
        failures+=("$format as fon.bmp: the log does not say the picture was read as $format")
    bb_signal_program TERM
    bb_wait_exit 10
done
bb_stop_session
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
