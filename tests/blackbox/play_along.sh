#!/bin/bash
# The play-along lessons as a child meets them, with demo song 1, whose tune
# opens C5 C5 G4 G4 (keys 32, 32, 27, 27).
#   follow: the first step's key lights green and stays lit while nobody
#     plays; pressing it sounds C5 and the next step lights; a wrong key
#     sounds and moves nothing on.
#   magic: one key far from the tune pressed three times plays C5 C5 G4.
# usage: play_along.sh PROGRAM WAVPROBE DEMO_DIR follow|magic
BB_DEADLINE=${BB_DEADLINE:-100}
BB_NAME=play_along_$4
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3 mode=$4
bb_require_tools sox

# Screen points (1024x768): the main panel's top-left is at 162,212.
px=162 py=212
song_y=268 song1_x=222 stop_x=798
hold=0.8
rest=1
[[ $mode == magic ]] && rest=3.5

source "$(dirname "$0")/keys.sh"
key_hz() { awk -v n="$(($1 + 40))" 'BEGIN { printf "%.2f\n", 440 * 2 ^ ((n - 69) / 12) }'; }
# keys_in FILE green|warm: the Tags of the keys drawn in the lesson's green
# ("press me") or in a song's warm light.
keys_in() {
    local shot=$1 colour=$2
    {
        echo "$key_table" | sed 's/^/key /'
        row_colours "$shot" $((py + 300)) | sed "s/^/px $((py + 300)) /"
        row_colours "$shot" $((py + 240)) | sed "s/^/px $((py + 240)) /"
    } | awk -v colour="$colour" '
             $1 == "key" { keyx[$2] = $3; keyy[$2] = $4; next }
             $1 == "px"  { p = $2 " " $3; r[p] = $4; g[p] = $5; b[p] = $6 }
             END {
                 out = ""
                 for (tag = 1; tag <= 36; tag++) {
                     p = keyy[tag] " " keyx[tag]
                     if (!(p in r)) continue
                     green = g[p] > 150 && g[p] - r[p] > 60 && g[p] - b[p] > 60
                     warm = r[p] > 150 && r[p] - b[p] > 80
                     if ((colour == "green" && green) || (colour == "warm" && warm))
                         out = out (out == "" ? "" : " ") tag
                 }
                 print out
             }'
}
shot_n=0
keys_now() {
    local shot
    shot=$(bb_artifacts)/shot-$((shot_n++)).png
    bb_screenshot "$shot"
    keys_in "$shot" "$1"
}

failures=()
# rms FILE FROM LEN [SOX EFFECT...]: the RMS amplitude of a stretch.
rms() {
    local file=$1 from=$2 len=$3
    shift 3
    timeout 30 sox "$file" -n trim "$from" "$len" "$@" stat 2>&1 | sed -n 's/^RMS *amplitude: *//p'
}
# band NAME FROM LEN HZ: the RMS amplitude within 3% of a pitch.
band() {
    rms "$1" "$2" "$3" sinc -n 16384 \
        "$(awk -v h="$4" 'BEGIN { print h * 0.97 }')-$(awk -v h="$4" 'BEGIN { print h * 1.03 }')"
}
# press_and_hear TAG EXPECTED_TAG: presses a key while recording and checks
# that the note of EXPECTED_TAG sounded. The accompaniment sounds too, so
# the note is found by its pitch's share of what is heard while the key is
# held, and by how that pitch grew from just before the press.
press_and_hear() {
    local tag=$1 want=$2 x y hz during before all
    read -r x y <<<"$(key_point "$tag")"
    bb_press "$x" "$y" "$hold"
    bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
    bb_record_until "$(awk -v f="$BB_FROM" -v l="$BB_LEN" 'BEGIN { print f + l }')"
    hz=$(key_hz "$want")
    all=$(rms "$recording" "$BB_FROM" "$BB_LEN")
    during=$(band "$recording" "$BB_FROM" "$BB_LEN" "$hz")
    before=$(band "$recording" "$(awk -v d="$BB_DOWN_AT" 'BEGIN { print d - 0.3 }')" 0.3 "$hz")
    bb_log "key $tag pressed, want the note of key $want ($hz Hz): rms $all; near $hz Hz: $during, before the press $before"
    # The accompaniment may ring at the note's pitch before the press: the
    # note at least doubles it (a wrong pitch leaves it as it was, or less).
    awk -v d="$during" -v a="$all" -v b="$before" 'BEGIN { exit !(a > 0.002 && d > 0.3 * a && d > 2 * b) }' ||
        failures+=("key $tag: the note of key $want ($hz Hz) did not sound (rms $all; near it $during, before $before)")
    # Time for the note to die away before the next press is measured; in
    # magic, for the accompaniment's notes held at the step to end too.
    sleep "$rest"
}

bb_start_session 1024x768
bb_start_program "$program" "$demo" --songs "$mode"
recording=$(bb_artifacts)/play_along_$mode.wav
bb_record_start "$recording"
bb_click "$song1_x" "$song_y"
# lit_is COLOUR KEYS: the keys lit in the colour are those; sets lit.
lit_is() { lit=$(keys_now "$1"); [[ $lit == "$2" ]]; }

if [[ $mode == follow ]]; then
    # The lesson reads its song first: looked at for 5 s at most.
    bb_poll 5 lit_is green 32 || failures+=("at the start, green keys '$lit', want 32")
    # The song waits for the child: still the same key after a while.
    sleep 3
    lit=$(keys_now green)
    [[ $lit == "32" ]] || failures+=("after 3 s without play, green keys '$lit', want 32")
    press_and_hear 20 20  # a wrong key sounds itself ...
    lit=$(keys_now green)
    [[ $lit == "32" ]] || failures+=("after a wrong key, green keys '$lit', want 32")
    press_and_hear 32 32  # ... the right one plays the tune on
    press_and_hear 32 32
    lit=$(keys_now green)
    [[ $lit == "27" ]] || failures+=("after the first two steps, green keys '$lit', want 27")
else
    sleep 0.5
    lit=$(keys_now green)
    [[ -z $lit ]] || failures+=("magic lights keys green: $lit")
    for want in 32 32 27; do
        press_and_hear 1 "$want"
    done
fi

# The stop button ends the lesson: no light is left, the keys are the piano.
bb_click "$stop_x" "$song_y"
no_lights() { lit="$(keys_now green)$(keys_now warm)"; [[ -z $lit ]]; }
bb_poll 5 no_lights || failures+=("after stop, keys still lit: $lit")
press_and_hear 13 13
bb_record_stop
bb_assert_no_dialog
bb_stop_session
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
