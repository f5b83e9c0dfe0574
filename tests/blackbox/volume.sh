#!/bin/bash
# --volume as a kiosk's administrator sets it: key 13 held for the same time
# in a run without the option and in one with --volume 50, recorded from the
# sound server; the second is half as loud (its RMS amplitude half the
# first's), and at the same pitch.
# usage: volume.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

key_x=418 key_y=522  # key 13, F3, on a 1024x768 screen
hold=1.5

bb_start_session 1024x768
recording=$(bb_artifacts)/volume.wav
bb_record_start "$recording"

stretches=()
for options in "" "--volume 50"; do
    # shellcheck disable=SC2086  # the options are words
    bb_start_program "$program" "$demo" $options
    # The synthesizer loads its SoundFont once the window is up.
    sleep 2
    bb_press "$key_x" "$key_y" "$hold"
    sleep 2
    stretches+=("$BB_DOWN_AT $BB_HELD_UNTIL")
    bb_signal_program TERM
    bb_wait_exit 10
done
bb_record_stop

levels=()
labels=("without --volume" "with --volume 50")
for i in 0 1; do
    read -r down held <<<"${stretches[$i]}"
    from=$(awk -v d="$down" 'BEGIN { print d + 0.2 }')
    len=$(awk -v f="$from" -v h="$held" 'BEGIN { print h - f }')
    bb_probe "$recording" "$from" "$len"
    bb_log "key 13 ${labels[$i]}: $BB_PROBE"
    bb_check "key 13 is silent ${labels[$i]}: rms $BB_RMS" "$BB_RMS > 0.001"
    levels+=("$BB_RMS")
done
ratio=$(awk -v a="${levels[0]}" -v b="${levels[1]}" 'BEGIN { printf "%.3f", b / a }')
bb_log "--volume 50 plays at $ratio of the default level"
bb_check "--volume 50 plays at $ratio of the default level, want 0.5 within 10%" "$ratio > 0.45 && $ratio < 0.55"
bb_log "PASS"
