#!/bin/bash
# The sound server hangs under the idle piano (stopped for 8 s, as a server
# stuck on a broken device or a debugger): a key clicked during the hang is
# not heard when the server runs on, not even a moment of it, because it
# was over long before the server could play it; no message box appears,
# and the next key sounds in tune.
# usage: sound_server_hang.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

key_x=418 key_y=522 key_hz=174.61   # key 13, note 53, piano
before_click=2      # seconds of the hang before the click
after_click=6       # and after it
listen=3            # seconds after the resume in which a late note would come
loud_rms=0.001
click_peak=0.003    # about 100 steps of 16 bits: a late note is far above
pitch_tolerance=0.02

bb_start_session 1024x768
bb_start_program "$program" "$demo"
ours() { timeout 5 pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Zvonkushka"'; }
bb_poll 5 ours || bb_fail "the piano's stream is not on the server"
# Long enough silence for the stream to pause, as it does on an idle piano.
sleep 1

recording=$(bb_artifacts)/hang.wav
bb_record_start "$recording"
sleep 0.5
bb_pause_sound_server
sleep "$before_click"
bb_click "$key_x" "$key_y"
sleep "$after_click"
bb_resume_sound_server
sleep "$listen"
quiet_until=$(bb_record_position)
bb_press "$key_x" "$key_y" 1.5
down=$BB_DOWN_AT held=$BB_HELD_UNTIL
sleep 0.5
bb_record_stop
bb_assert_no_dialog

failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }
bb_probe "$recording" 0 "$quiet_until"
bb_log "from before the hang until ${listen}s after it (0 +$quiet_until s): $BB_PROBE"
check "the key clicked during the hang is heard after it: peak $BB_PEAK at ${BB_ONSET}s, want below $click_peak" \
    "$BB_PEAK < $click_peak"
bb_settled "$down" "$held"
bb_probe "$recording" "$BB_FROM" "$BB_LEN"
bb_log "key 13 after the hang ($BB_FROM +$BB_LEN s): $BB_PROBE"
check "key 13 after the hang is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
check "key 13 after the hang sounds at $BB_HZ Hz, want $key_hz Hz within 2%" \
    "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
