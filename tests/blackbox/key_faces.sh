#!/bin/bash
# The keys and buttons for a child who cannot read, as the child sees them:
# the notes' names (solfège or letters, in the session's language), the
# notes' colours, the instruments' pictures and the teacher's song pictures,
# and the lights with their marks (a dot for a song's light, a frame for the
# lesson's key), at 1024 x 768 and on 1920 x 1080 with --zoom fit, under a
# Russian and an English locale. The screenshots are kept in the artifacts
# (the README shows them).
# usage: key_faces.sh PROGRAM WAVPROBE DEMO_DIR
BB_DEADLINE=${BB_DEADLINE:-150}
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3
bb_require_tools convert compare

unset LC_ALL LC_MESSAGES LANGUAGE
# A copy of the demo set with the teacher's pictures for songs 1 to 3, in
# the three formats taken; songs 4 to 6 have none and keep the usual picture.
# Sets BB_DATA.
make_data() {
    bb_data_dir "$demo"
    convert -size 240x200 xc:'#9fd3f5' -fill '#ffd21f' -stroke '#b07000' -strokewidth 4 \
        -draw "polygon 120,20 143,80 205,80 155,118 175,180 120,142 65,180 85,118 35,80 97,80" "$BB_DATA/1.png"
    convert -size 200x240 xc:'#d8f0c8' -fill '#3f9f3f' -draw "circle 100,80 100,15" \
        -fill white -stroke black -strokewidth 3 -draw "rectangle 90,110 110,232" "$BB_DATA/2.jpg"
    convert -size 160x160 gradient:'#ffc0c0'-'#c0c0ff' -fill '#a03070' -draw "circle 80,80 80,40" \
        "BMP3:$BB_DATA/3.bmp"
}

# name     size      zoom   lang         names   colours mode    shows
runs=(
    "ru-1024 1024x768  1      ru_RU.UTF-8 solfege yes     listen  dot"
    "en-1024 1024x768  1      C.UTF-8     letters yes     follow  frame"
    "ru-1920 1920x1080 2.25   ru_RU.UTF-8 letters yes     follow  frame"
    "en-1920 1920x1080 2.25   C.UTF-8     solfege no      listen  dot"
)

# Screen pixels of a point of the main panel (its own points), at the zoom.
at() { awk -v x="$1" -v y="$2" -v px="$px" -v py="$py" -v f="$zoom" \
    'BEGIN { printf "%d %d\n", (px + x + 0.5) * f, (py + y + 0.5) * f }'; }
# A box of the main panel as ImageMagick's WxH+X+Y, at the zoom.
box() { awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v px="$px" -v py="$py" -v f="$zoom" \
    'BEGIN { printf "%dx%d+%d+%d\n", w * f, h * f, (px + x) * f, (py + y) * f }'; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { split(a, e); split(b, g)
    for (i = 1; i <= 3; i++) { d = e[i] - g[i]; if (g[i] == "" || d > t || -d > t) exit 1 } }'; }
dark() { awk -v c="$1" 'BEGIN { split(c, g); exit !(g[1] + g[2] + g[3] < 150) }'; }

# A white key's middle on the panel, by its Tag.
white_x() {
    local tag=$1 whites=0 t
    for ((t = 1; t < tag; t++)); do
        case $(((t + 40) % 12)) in 1 | 3 | 6 | 8 | 10) ;; *) whites=$((whites + 1)) ;; esac
    done
    echo $((16 + 32 * whites + 16))
}
# The keys' tops on the panel, and the marks below where a black key ends.
keys_top=200
dot_y=$((keys_top + 89))           # the middle of a song's dot
frame_y=$((keys_top + 129 - 5))    # the middle of the frame's bottom bar

# lit_mark: whether any of the keys the song lights first shows its mark.
lit_mark() {
    local tag x y
    bb_screenshot "$shot"
    for tag in $first_keys; do
        read -r x y <<<"$(at "$(white_x "$tag")" "$mark_y")"
        dark "$(bb_pixel "$shot" "$x" "$y")" && return 0
    done
    return 1
}

failures=()
for row in "${runs[@]}"; do
    read -r name size zoom lang names colours mode shows <<<"$row"
    width=${size%x*} height=${size#*x}
    # The main panel's corner in the window's points: the screen seen at the
    # zoom, the panel centred on it.
    read -r px py <<<"$(awk -v w="$width" -v h="$height" -v f="$zoom" \
        'BEGIN { printf "%d %d\n", int(w / f) / 2 - 350, int(h / f) / 2 - 172 }')"
    options=(--key-names "$names" --pictures --songs "$mode")
    [[ $colours == yes ]] && options+=(--key-colours)
    [[ $zoom != 1 ]] && options+=(--zoom fit)
    export LANG=$lang
    bb_start_session "$size"
    make_data
    bb_start_program "$program" "$BB_DATA" "${options[@]}"
    shot=$(bb_artifacts)/keys-$name.png
    if [[ $mode == listen ]]; then
        # Demo song 3 opens B4 B4 C5 D5: keys 31, 32 and 34.
        bb_click $(at 252 56)
        first_keys="31 32 34" mark_y=$dot_y
    else
        # A lesson on demo song 1: its first note, C5, key 32, waits lit.
        bb_click $(at 60 56)
        first_keys="32" mark_y=$frame_y
    fi
    bb_poll 8 lit_mark || failures+=("$name: no key showed the $shows of its light")

    # The name of C4 (key 20) in its box at the bottom of the key.
    share=$(bb_dark_share "$shot" "$(box 370 $((keys_top + 102)) 29 20)")
    bb__after "$share" 0.04 || failures+=("$name: no name on key 20 (dark share $share)")
    # D4's face (key 22), orange with --key-colours, silver without.
    want="192 192 192"
    [[ $colours == yes ]] && want="248 190 130"
    got=$(bb_pixel "$shot" $(at "$(white_x 22)" $((keys_top + 96))))
    near "$want" "$got" 12 || failures+=("$name: key 22 is ($got), want ($want)")
    # Instruments 2 to 4 are programs 10, 9 and 13, one family, one picture;
    # instrument 5, a flute (73), shows another.
    crop() { convert "$shot" -crop "$(box $((40 + 56 * ($1 - 1) - 20)) 126 40 44)" +repage "$bb__dir/i$1.png"; }
    for i in 3 4 5; do crop "$i"; done
    same=$(compare -metric AE "$bb__dir/i3.png" "$bb__dir/i4.png" null: 2>&1 || true)
    other=$(compare -metric AE "$bb__dir/i4.png" "$bb__dir/i5.png" null: 2>&1 || true)
    [[ $same == 0 ]] || failures+=("$name: instruments 3 and 4 differ in $same pixels")
    [[ $other != 0 ]] || failures+=("$name: instruments 4 and 5 show the same picture")
    # Song 1 shows the teacher's yellow star in its middle; song 6 the usual notes.
    got=$(bb_pixel "$shot" $(at 60 56))
    near "255 210 31" "$got" 40 || failures+=("$name: song 1's middle is ($got), not the star's yellow")
    bb_log "$name: $shot"
    bb_stop_session
done
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
