#!/bin/bash
# A song that plays on the keyboard's own channel (16) and ends with the
# pitch bent (bend range 12 semitones), the coarse tuning an octave up and
# the channel's volume at 0: after the stop button, key 13 sounds in tune
# and as loud as ever.
# usage: keyboard_channel.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

# Screen points (1024x768): the main panel's top-left is at 162,212.
song_x=222 song_y=268 stop_x=798   # song 1, the stop button
key_x=418 key_y=522 key_hz=174.61  # key 13, note 53, piano after stop
song_hz=1046.50     # the song's note 60, two octaves up: coarse +12, bend +12
loud_rms=0.001
pitch_tolerance=0.02

bb_start_session 1024x768
bb_data_dir "$demo"
# Format 0, 480 ticks a quarter (120 per minute: 960 ticks a second), all
# on channel 16: program 0; bend range 12 (RPN 0), coarse tuning +12
# (RPN 2), the wheel all the way up; note 60 for a second; then volume 0.
track='\x00\xcf\x00'
track+='\x00\xbf\x65\x00\x00\xbf\x64\x00\x00\xbf\x06\x0c'
track+='\x00\xbf\x65\x00\x00\xbf\x64\x02\x00\xbf\x06\x4c'
track+='\x00\xef\x7f\x7f'
track+='\x00\x9f\x3c\x64\x87\x40\x8f\x3c\x40'
track+='\x00\xbf\x07\x00'
track+='\x00\xff\x2f\x00'
length=$(printf "$track" | wc -c)
{
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk'
    printf "\\x$(printf %02x $((length >> 24 & 255)))\\x$(printf %02x $((length >> 16 & 255)))"
    printf "\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length & 255)))"
    printf "$track"
} >"$BB_DATA/1.mid"

bb_start_program "$program" "$BB_DATA"
recording=$(bb_artifacts)/keyboard_channel.wav
bb_record_start "$recording"
sleep 0.5
song_at=$(bb_record_position)
bb_click "$song_x" "$song_y"
# The song ends by itself after a second; the stop button comes later.
sleep 3
bb_click "$stop_x" "$song_y"
sleep 1
bb_press "$key_x" "$key_y" 1.5
down=$BB_DOWN_AT held=$BB_HELD_UNTIL
sleep 1
bb_record_stop
bb_assert_no_dialog

failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }
# The song really left the channel that way: its note two octaves up. Its
# second comes somewhere in the 2.5 s after the click, after the latency
# of a song's start.
bb_probe "$recording" "$song_at" 2.5
bb_log "the song ($song_at +2.5 s): $BB_PROBE"
check "the song's note is not heard: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
check "the song's note sounds at $BB_HZ Hz, want $song_hz Hz within 2%" \
    "$BB_HZ > $song_hz * (1 - $pitch_tolerance) && $BB_HZ < $song_hz * (1 + $pitch_tolerance)"
bb_settled "$down" "$held"
from=$BB_FROM len=$BB_LEN
bb_probe "$recording" "$from" "$len"
bb_log "key 13 after stop ($from +$len s): $BB_PROBE"
check "key 13 after stop is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
check "key 13 after stop sounds at $BB_HZ Hz, want $key_hz Hz within 2%" \
    "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
