#!/bin/bash
# A key pressed the moment the window appears while the synthesizer is sure
# to be still starting: the sound server's socket takes the connection but
# the server does not answer (as one that hangs at login), and the start
# waits half a second for its answer before it loads the SoundFont. The
# note is kept until the synthesizer runs, is heard at its pitch once the
# real server is there while the key is still held, and ends at the release.
# usage: first_touch_server_late.sh PROGRAM WAVPROBE DEMO_DIR
BB_SOUND_SERVER=later
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

x=418 y=522 hz=174.61   # key 13, on its lower part (1024x768)
hold=3                  # seconds from the press to the release
loud_rms=0.001
quiet_rms=0.0003
pitch_tolerance=0.02

bb_start_session 1024x768
bb_require_tools python3
socket=${PULSE_SERVER#unix:}
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
held = []
while True:
    held.append(s.accept()[0])
' "$socket" &
mute_pid=$!
bb_poll 5 test -S "$socket" || bb_fail "the mute server did not come up"
# The pointer waits where the key will be, so the press needs no move.
bb_move "$x" "$y"

bb_launch_watched "$program" "$demo"
exec_time=$BB_EXEC_TIME window=$BB_LISTED_WINDOW
down_time=$EPOCHREALTIME
timeout 5 xdotool mousedown 1 || bb_fail "xdotool cannot press at $x,$y"
bb_log "key pressed $(awk -v a="${exec_time/,/.}" -v b="${down_time/,/.}" 'BEGIN { printf "%.3f", b - a }') s after exec" \
    "(the start waits 0.5 s for the mute server before it loads the SoundFont)"

kill "$mute_pid" 2>/dev/null
wait "$mute_pid" 2>/dev/null
rm -f "$socket"
bb_start_sound_server
recording=$(bb_artifacts)/first_touch_server_late.wav
bb_record_start "$recording"
heard_from=$(bb_record_position)
sleep "$(awk -v d="${down_time/,/.}" -v h="$hold" -v n="${EPOCHREALTIME/,/.}" 'BEGIN { t = d + h - n; printf "%.3f", (t > 0.5 ? t : 0.5) }')"
held=$(bb_record_position)
timeout 5 xdotool mouseup 1 || bb_fail "xdotool cannot release at $x,$y"
up=$(bb_record_position)
bb_record_until "$(awk -v u="$up" 'BEGIN { print u + 2.0 }')"
bb_record_stop
# xdotool, which the check uses, names windows in decimal.
BB_WINDOW=$((window))
bb_assert_no_dialog

bb_probe "$recording" "$heard_from" "$(awk -v a="$heard_from" -v h="$held" 'BEGIN { print h - a }')"
bb_log "held, server there ($heard_from +$(awk -v a="$heard_from" -v h="$held" 'BEGIN { print h - a }') s): $BB_PROBE"
bb_check "the key pressed during the start was not heard while it was held" "$BB_ONSET >= 0"
# The pitch over the held stretch once the note is heard, past its attack.
from=$(awk -v o="$BB_ONSET" 'BEGIN { print o + 0.2 }')
len=$(awk -v f="$from" -v h="$held" 'BEGIN { print h - f }')
bb_check "too little of the held note was heard to measure (from $from to $held s)" "$len > 0.3"
bb_probe "$recording" "$from" "$len"
bb_log "heard ($from +$len s): $BB_PROBE"
bb_check "the key is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
bb_check "the key sounds at $BB_HZ Hz, want $hz Hz within 2%" \
    "$BB_HZ > $hz * (1 - $pitch_tolerance) && $BB_HZ < $hz * (1 + $pitch_tolerance)"

bb_probe "$recording" "$(awk -v u="$up" 'BEGIN { print u + 1.5 }')" 0.4
bb_log "released (+1.5 s): $BB_PROBE"
bb_check "the key still sounds 1.5 s after release: rms $BB_RMS, want below $quiet_rms" "$BB_RMS < $quiet_rms"
bb_log "PASS"
