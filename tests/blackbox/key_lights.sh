#!/bin/bash
# Keys lit by a playing song, as the child sees them: while demo song 3
# plays, screenshots show the keys of its first melody notes lit in turn;
# after the stop button no key is lit; with --plain-keys no key ever is.
# usage: key_lights.sh PROGRAM WAVPROBE DEMO_DIR
BB_DEADLINE=${BB_DEADLINE:-100}
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3

# Screen points (1024x768): the main panel's top-left is at 162,212.
px=162 py=212
song_y=268
song_x() { echo $((222 + 96 * ($1 - 1))); }
stop_x=798
# Demo song 3 opens with the melody B4 B4 C5 D5, a quarter note each at 116
# a minute: keys 31, 31, 32 and 34.
first_key=31 later_keys="32 34"

source "$(dirname "$0")/keys.sh"

# lit_keys FILE: the Tags of the keys drawn in the warm light colour: far
# more red than blue, where a key at rest or pressed is grey, white or black.
lit_keys() {
    local shot=$1
    {
        echo "$key_table" | sed 's/^/key /'
        row_colours "$shot" $((py + 300)) | sed "s/^/px $((py + 300)) /"
        row_colours "$shot" $((py + 240)) | sed "s/^/px $((py + 240)) /"
    } | awk '$1 == "key" { keyx[$2] = $3; keyy[$2] = $4; next }
             $1 == "px"  { r[$2 " " $3] = $4; b[$2 " " $3] = $6 }
             END {
                 out = ""
                 for (tag = 1; tag <= 36; tag++) {
                     p = keyy[tag] " " keyx[tag]
                     if ((p in r) && r[p] > 150 && r[p] - b[p] > 80) out = out (out == "" ? "" : " ") tag
                 }
                 print out
             }'
}

failures=()
bb_start_session 1024x768

# ---- with the lights ----
bb_start_program "$program" "$demo"
bb_click "$(song_x 3)" "$song_y"
seen_first=0 seen_later=0 first_then_later=0
# Screenshots back to back for the song's first 6 s, read afterwards: the
# melody's next notes come 1 to 3 s into the song, each half a second long,
# and a screenshot takes well under that even on a busy machine, so none is
# missed. Reading between screenshots would leave gaps of seconds.
# Whole microseconds: awk would print a time of day in six digits only.
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "$((10#$t))"; }
shots_until=$(($(now_us) + 6000000))
shots=()
for ((i = 0; i < 200 && $(now_us) < shots_until; i++)); do
    shot=$(bb_artifacts)/lights-$i.png
    bb_screenshot "$shot"
    shots+=("$shot")
done
for shot in "${shots[@]}"; do
    lit=" $(lit_keys "$shot") "
    bb_log "$(basename "$shot"): lit keys:$lit"
    [[ $lit == *" $first_key "* ]] && seen_first=1
    for k in $later_keys; do
        if [[ $lit == *" $k "* ]]; then
            seen_later=1
            ((seen_first)) && [[ $lit != *" $first_key "* ]] && first_then_later=1
        fi
    done
done
((seen_first)) || failures+=("key $first_key (the first melody note) was never seen lit")
((seen_later)) || failures+=("none of keys $later_keys (the next melody notes) was seen lit")
((first_then_later)) || failures+=("the melody's keys did not light in turn")

# After stop the lights go out (looked at for 5 s at most: a busy machine
# may take its time over the click) and stay out.
bb_click "$stop_x" "$song_y"
lights_out() {
    shot=$(bb_artifacts)/after-stop-$1.png
    bb_screenshot "$shot"
    lit=$(lit_keys "$shot")
    [[ -z $lit ]]
}
bb_poll 5 lights_out 0 || failures+=("after stop, keys still lit: $lit")
for i in 1 2; do
    sleep 0.3
    lights_out "$i" || failures+=("after stop, keys lit again: $lit")
done
bb_signal_program TERM
bb_wait_exit 10 || true

# ---- plain keys ----
bb_start_program "$program" "$demo" --plain-keys
bb_click "$(song_x 3)" "$song_y"
for ((i = 0; i < 5; i++)); do
    shot=$(bb_artifacts)/plain-$i.png
    bb_screenshot "$shot"
    lit=$(lit_keys "$shot")
    [[ -z $lit ]] || failures+=("with --plain-keys, keys lit: $lit")
done

bb_stop_session
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
