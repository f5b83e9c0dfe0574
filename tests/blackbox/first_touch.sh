#!/bin/bash
# A key pressed the moment the window appears, while the synthesizer may
# still be loading its SoundFont, sounds its pitch while it is held and
# falls silent after it is let go: no note of an impatient child is lost.
# usage: first_touch.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

x=418 y=522 hz=174.61   # key 13, on its lower part (1024x768)
hold=1.5
loud_rms=0.001
quiet_rms=0.0003
pitch_tolerance=0.02

bb_start_session 1024x768
recording=$(bb_artifacts)/first_touch.wav
bb_record_start "$recording"
# The pointer waits where the key will be, so the press needs no move.
bb_move "$x" "$y"

started_at=$(bb_record_position)
bb_launch_watched "$program" "$demo"
exec_time=$BB_EXEC_TIME window=$BB_LISTED_WINDOW
seen_time=$EPOCHREALTIME
# Taken just before the press: the recording runs a little behind, so a
# position read after it could already hold the note's start.
down=$(bb_record_position)
timeout 5 xdotool mousedown 1 || bb_fail "xdotool cannot press at $x,$y"
sleep "$hold"
held=$(bb_record_position)
timeout 5 xdotool mouseup 1 || bb_fail "xdotool cannot release at $x,$y"
up=$(bb_record_position)
# Only to tell when the press came: bench/startup.sh measures the start.
bb_log "window found $(awk -v a="${exec_time/,/.}" -v b="${seen_time/,/.}" 'BEGIN { printf "%.3f", b - a }') s after exec;" \
    "key pressed at $down s (recording time), held until $held s, released by $up s"
bb_record_until "$(awk -v u="$up" 'BEGIN { print u + 2.0 }')"
bb_record_stop
# xdotool, which the check uses, names windows in decimal.
BB_WINDOW=$((window))
bb_assert_no_dialog

bb_probe "$recording" "$started_at" "$(awk -v a="$started_at" -v d="$down" 'BEGIN { print d - a }')"
bb_log "before the press: $BB_PROBE"
bb_check "the program sounds before any key is pressed (rms $BB_RMS)" "$BB_RMS < $quiet_rms"

bb_probe "$recording" "$down" "$(awk -v d="$down" -v h="$held" 'BEGIN { print h - d }')"
bb_log "held: $BB_PROBE"
bb_check "the first key press was not heard while the key was held" "$BB_ONSET >= 0"
bb_log "first sound $(awk -v o="$BB_ONSET" -v d="$down" 'BEGIN { printf "%.0f", (o - d) * 1000 }') ms after the press"
bb_check "the first key press is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"

bb_settled "$down" "$held"
bb_probe "$recording" "$BB_FROM" "$BB_LEN"
bb_log "settled ($BB_FROM +$BB_LEN s): $BB_PROBE"
bb_check "the first key sounds at $BB_HZ Hz, want $hz Hz within 2%" \
    "$BB_HZ > $hz * (1 - $pitch_tolerance) && $BB_HZ < $hz * (1 + $pitch_tolerance)"

bb_probe "$recording" "$(awk -v u="$up" 'BEGIN { print u + 1.5 }')" 0.4
bb_log "released (+1.5 s): $BB_PROBE"
bb_check "the first key still sounds 1.5 s after release: rms $BB_RMS, want below $quiet_rms" "$BB_RMS < $quiet_rms"
bb_log "PASS"
