#!/bin/bash
# The instrument buttons as heard: after instrument button 1 (set to the
# flute in instr.ini) a key sounds the same pitch with another timbre than
# the piano it starts with. And a broken instr.ini is reported in an error
# box at start, after which the window still comes up.
# usage: instruments.sh PROGRAM WAVPROBE DEMO_DIR SPECTRUM_COMPARE
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3 spectrum_compare=$4

# Screen points (1024x768): the main panel's top-left is at 162,212.
instrument1_x=202 instrument1_y=360
key_x=418 key_y=522 key_hz=174.61   # key 13, note 53
hold=1.5
loud_rms=0.001
pitch_tolerance=0.02
# Timbre is read from the harmonic profile (the first ten harmonics' amplitudes).
# Measured: two piano presses 0.9997..0.9999 alike, the share of energy above
# the fundamental 0.15..0.16 for both; piano against flute 0.91..0.93 alike,
# the flute's share 0.42..0.46.
same_min=0.99           # two presses of one instrument are at least this alike
different_max=0.97      # two instruments are at most this alike
share_same_max=0.06     # the overtone share moves this little between presses
share_different_min=0.12

[[ -x $spectrum_compare ]] || bb_fail "no spectrum_compare at $spectrum_compare"
bb_start_session 1024x768
bb_data_dir "$demo"
good=$BB_DATA
# The flute (program 73) on button 1; the others as in the demo.
{ echo 73; sed -n '2,12p' "$demo/instr.ini"; } >"$good/instr.ini"

failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }

bb_start_program "$program" "$good"
recording=$(bb_artifacts)/instruments.wav
bb_record_start "$recording"
sleep 0.5
presses=()
press_key() {
    bb_press "$key_x" "$key_y" "$hold"
    presses+=("$1 $BB_DOWN_AT $BB_HELD_UNTIL")
    sleep 2
}
press_key piano-1
press_key piano-2
bb_click "$instrument1_x" "$instrument1_y"
sleep 0.5
press_key flute
bb_record_stop
bb_assert_no_dialog
bb_signal_program TERM
bb_wait_exit 10

# Each press: sounding, at the key's pitch; the stretch compared is the
# held part past the attack.
declare -A from len
for row in "${presses[@]}"; do
    read -r name down held <<<"$row"
    from[$name]=$(awk -v d="$down" 'BEGIN { print d + 0.3 }')
    len[$name]=$(awk -v f="${from[$name]}" -v h="$held" 'BEGIN { print h - f }')
    bb_probe "$recording" "${from[$name]}" "${len[$name]}"
    bb_log "$name (${from[$name]} +${len[$name]} s): $BB_PROBE"
    check "the $name press is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
    check "the $name press sounds at $BB_HZ Hz, want $key_hz Hz within 2%" \
        "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"
done
# compare A B: sets profile (the harmonic profiles' similarity) and moved
# (how far the share of energy above the fundamental moves).
compare() {
    local line
    line=$(timeout 30 "$spectrum_compare" "$recording" "${from[$1]}" "${len[$1]}" "${from[$2]}" "${len[$2]}" "$key_hz") ||
        bb_fail "spectrum_compare failed"
    bb_log "$1 against $2: $line"
    profile=$(sed -n 's/.*profile=\([^ ]*\).*/\1/p' <<<"$line")
    moved=$(awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
                   d = v["harmonics_a"] - v["harmonics_b"]; print d < 0 ? -d : d }' <<<"$line")
}
compare piano-1 piano-2
check "two presses of the piano do not sound alike: harmonic profiles $profile alike, want above $same_min" \
    "$profile > $same_min"
check "two presses of the piano do not sound alike: the overtone share moves by $moved, want below $share_same_max" \
    "$moved < $share_same_max"
compare piano-1 flute
check "instrument button 1 did not change the timbre: piano and flute profiles are $profile alike, want below $different_max" \
    "$profile < $different_max"
check "instrument button 1 did not change the timbre: the overtone share moves by $moved, want above $share_different_min" \
    "$moved > $share_different_min"

# A broken line in instr.ini: the error box comes first, then the window.
bb_data_dir "$demo"
broken=$BB_DATA
{ echo 73; echo abc; sed -n '3,12p' "$demo/instr.ini"; } >"$broken/instr.ini"
bb_launch_program "$program" "$broken"
bb_wait_dialog 30
shot=$(bb_artifacts)/error-box.png
bb_screenshot "$shot"
bb_log "error box \"$BB_DIALOG_TITLE\" (screenshot: $shot)"
# The box's text cannot be read from outside; its caption is the program's
# name, as in every message the program shows.
check "the error box is titled \"$BB_DIALOG_TITLE\", want \"$(basename "$program")\"" \
    "\"$BB_DIALOG_TITLE\" == \"$(basename "$program")\""
timeout 5 xdotool windowactivate --sync "$BB_DIALOG" >/dev/null 2>&1
timeout 5 xdotool key Return || bb_fail "xdotool cannot press Return"
bb_wait_window
shot=$(bb_artifacts)/after-error-box.png
bb_screenshot "$shot"
bb_log "window after the error box: $shot"
geometry=$(timeout 5 xwininfo -id "$BB_WINDOW" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
check "the window after the error box covers $geometry, want 1024x768+0+0" "\"$geometry\" == \"1024x768+0+0\""
sleep 1
bb_assert_no_dialog
bb_signal_program TERM
bb_wait_exit 10
check "the program started after the error box ended with status $BB_EXIT_STATUS" "$BB_EXIT_STATUS == 0"

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
