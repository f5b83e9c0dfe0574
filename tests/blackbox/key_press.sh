#!/bin/bash
# A key sounds its own pitch while the mouse button holds it down, and falls
# silent after it is let go: pressed with real input on the running program,
# heard on the audio server's output.
# usage: key_press.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

# key  x    y    expected Hz   (screen points on the key's lower part, 1024x768)
keys=(
    "13  418  522  174.61"
    "1   194  522  87.31"
    "36  830  522  659.26"
)
hold=1.5            # seconds the mouse button stays down
loud_rms=0.001      # a sounding note is at least this loud
quiet_rms=0.0003    # 1.5 s after release it is below this (10 steps of 16 bits)
pitch_tolerance=0.02

bb_start_session 1024x768
bb_start_program "$program" "$demo"
recording=$(bb_artifacts)/key_press.wav
bb_record_start "$recording"
sleep 0.5

results=()
for row in "${keys[@]}"; do
    read -r key x y hz <<<"$row"
    bb_press "$x" "$y" "$hold"
    sleep 2.2
    results+=("$key $hz $BB_DOWN_AT $BB_HELD_UNTIL $BB_UP_AT")
done
bb_record_stop
bb_assert_no_dialog

read -r _ _ first_down _ <<<"${results[0]}"
bb_probe "$recording" 0 "$first_down"
bb_log "before any key: $BB_PROBE"
bb_check "the program is not silent before any key is pressed (rms $BB_RMS)" "$BB_RMS < $quiet_rms"

for row in "${results[@]}"; do
    read -r key hz down held up <<<"$row"
    # Loudness and drop-outs over the whole held stretch past the attack
    # (and the output's latency); the pitch over its second half, where a
    # piano's low notes have settled.
    from=$(awk -v d="$down" 'BEGIN { print d + 0.2 }')
    len=$(awk -v f="$from" -v h="$held" 'BEGIN { print h - f }')
    bb_probe "$recording" "$from" "$len"
    bb_log "key $key held ($from +$len s): $BB_PROBE"
    bb_check "key $key is too quiet while held: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
    bb_gaps "$recording" "$from" "$len"
    # Drop-outs depend on how busy the machine is, so they are reported
    # here and measured by the benchmark, not judged.
    bb_log "key $key held: $BB_GAPS drop-outs, ${BB_GAP_SECONDS}s in all"
    bb_settled "$down" "$held"
    from=$BB_FROM len=$BB_LEN
    bb_probe "$recording" "$from" "$len"
    bb_log "key $key settled ($from +$len s): $BB_PROBE"
    bb_check "key $key sounds at $BB_HZ Hz, want $hz Hz within 2%" \
        "$BB_HZ > $hz * (1 - $pitch_tolerance) && $BB_HZ < $hz * (1 + $pitch_tolerance)"
    after=$(awk -v u="$up" 'BEGIN { print u + 1.5 }')
    bb_probe "$recording" "$after" 0.4
    bb_log "key $key released (+1.5 s): $BB_PROBE"
    bb_check "key $key still sounds 1.5 s after release: rms $BB_RMS, want below $quiet_rms" "$BB_RMS < $quiet_rms"
done
bb_log "PASS"
