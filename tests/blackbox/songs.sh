#!/bin/bash
# The song buttons as heard: a song plays music, the stop button silences it
# and gives the keyboard back, the keys stay silent while a song holds the
# output, and closing the window in the middle of a song ends the program
# and the sound together.
# usage: songs.sh PROGRAM WAVPROBE DEMO_DIR SONGGEN
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3 songgen=$4

# Screen points (1024x768): the main panel's top-left is at 162,212.
song_y=268
song_x() { echo $((222 + 96 * ($1 - 1))); }
stop_x=798
key_x=418 key_y=522 key_hz=174.61   # key 13, note 53, piano after stop
close_x=1014 close_y=10

# Song 3 of the test data waits in silence before its single note, so a key
# pressed during the wait would be heard on its own.
quiet_song=3 quiet_seconds=5 quiet_note_hz=523.25   # C5 after one bar at 48 bpm

loud_rms=0.001      # music and a held key are at least this loud
quiet_rms=0.0003    # silence: below 10 steps of 16 bits
window=0.5          # length of the stretches a song's pitch is read in
windows=12
min_pitches=3       # distinct notes a song must show over those stretches
pitch_tolerance=0.02
# A song falls silent this soon after the click that stops it: the output's
# latency (0.35 s from click to sound when the machine is idle, 1 s when it
# is busy) and the reverb's short tail.
silent_within=2
# Music is measured from this long after the click that starts it.
latency=1.5
silent_for=1        # and stays silent at least this long

[[ -x $songgen ]] || bb_fail "no songgen at $songgen"
bb_start_session 1024x768
bb_data_dir "$demo"
data=$BB_DATA
cat >"$data/quiet.txt" <<'NOTES'
title: quiet start
tempo: 48
time: 4/4
voice tune channel=0 instrument=flute velocity=100
tune: r/w | C5/w |
NOTES
timeout 30 "$songgen" "$data/quiet.txt" "$data/$quiet_song.mid" >"$(bb_artifacts)/songgen.log" 2>&1 ||
    bb_fail "songgen cannot write the test song: $(cat "$(bb_artifacts)/songgen.log")"
rm -f "$data/quiet.txt"

bb_start_program "$program" "$data"
recording=$(bb_artifacts)/songs.wav
bb_record_start "$recording"
sleep 0.5
at() { bb_record_position; }
plus() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }

# Song 1, then the stop button, then a key.
song1_at=$(at)
bb_click "$(song_x 1)" "$song_y"
bb_record_until "$(awk -v s="$song1_at" -v l="$latency" -v w="$window" -v n="$windows" 'BEGIN { print s + l + w * n + 0.5 }')"
stop_at=$(at)
bb_click "$stop_x" "$song_y"
bb_record_until "$(plus "$stop_at" $((silent_within + silent_for)))"
bb_press "$key_x" "$key_y" 1.5
key_down=$BB_DOWN_AT key_held=$BB_HELD_UNTIL
sleep 2

# The quiet song, and a key pressed while it waits.
quiet_at=$(at)
bb_click "$(song_x "$quiet_song")" "$song_y"
sleep 1
bb_press "$key_x" "$key_y" 1.5
masked_down=$BB_DOWN_AT masked_up=$BB_UP_AT
bb_record_until "$(plus "$quiet_at" "$(plus "$latency" $((quiet_seconds + 1)))")"
# Song 2, closed from the window's own button while it plays.
song2_at=$(at)
bb_click "$(song_x 2)" "$song_y"
bb_record_until "$(plus "$song2_at" "$(plus "$latency" 2)")"
close_at=$(at)
bb_click "$close_x" "$close_y"
bb_wait_exit 10
bb_record_until "$(plus "$close_at" $((silent_within + silent_for)))"
bb_record_stop
bb_log "closed during song 2: exit status $BB_EXIT_STATUS"
((BB_EXIT_STATUS == 0)) || bb_fail "the program ended with status $BB_EXIT_STATUS when closed during a song"

failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }

# silence_after WHAT AT: checks that the sound ends within silent_within
# seconds of AT (a click) and stays away for silent_for seconds.
silence_after() {
    local what=$1 at=$2 t end silent=""
    end=$(plus "$at" "$silent_within")
    for ((t = 0; t <= ${silent_within%.*} * 10; t++)); do
        from=$(awk -v a="$at" -v t="$t" 'BEGIN { print a + t / 10 }')
        bb_probe "$recording" "$from" 0.2
        if awk -v r="$BB_RMS" -v q="$quiet_rms" 'BEGIN { exit !(r < q) }'; then
            silent=$from
            break
        fi
    done
    if [[ -z $silent ]]; then
        failures+=("$what still sounds ${silent_within}s after the click: rms $BB_RMS at ${end}s, want below $quiet_rms")
        return
    fi
    bb_probe "$recording" "$silent" "$silent_for"
    bb_log "$what: silent $(awk -v s="$silent" -v a="$at" 'BEGIN { print s - a }') s after the click ($silent +$silent_for s): $BB_PROBE"
    check "$what sounds again after it fell silent: rms $BB_RMS, want below $quiet_rms" "$BB_RMS < $quiet_rms"
}

# Song 1 is music: loud throughout, its pitch moving from note to note.
notes=()
for ((i = 0; i < windows; i++)); do
    from=$(awk -v s="$song1_at" -v l="$latency" -v w="$window" -v i="$i" 'BEGIN { print s + l + w * i }')
    bb_probe "$recording" "$from" "$window"
    bb_log "song 1, stretch $i ($from +$window s): $BB_PROBE"
    check "song 1 is too quiet at ${from}s: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
    awk -v h="$BB_HZ" 'BEGIN { exit !(h > 0) }' &&
        notes+=("$(awk -v h="$BB_HZ" 'BEGIN { printf "%d", 12 * log(h / 440) / log(2) + 69.5 }')")
done
distinct=$(printf '%s\n' "${notes[@]}" | sort -u | grep -c .)
bb_log "song 1: notes ${notes[*]} ($distinct distinct)"
check "song 1 does not sound like music: $distinct distinct pitches in $windows stretches, want at least $min_pitches" \
    "$distinct >= $min_pitches"

# Stop silences it.
silence_after "song 1 after the stop button" "$stop_at"

# The keyboard is back, with the piano.
bb_settled "$key_down" "$key_held"
from=$BB_FROM len=$BB_LEN
bb_probe "$recording" "$from" "$len"
bb_log "key 13 after stop ($from +$len s): $BB_PROBE"
check "key 13 after the stop button is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
check "key 13 after the stop button sounds at $BB_HZ Hz, want $key_hz Hz within 2%" \
    "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"

# While the quiet song holds the output, the key is not heard.
len=$(awk -v d="$masked_down" -v u="$masked_up" 'BEGIN { print u + 0.5 - d }')
bb_probe "$recording" "$masked_down" "$len"
bb_log "key 13 during the quiet song ($masked_down +$len s): $BB_PROBE"
check "key 13 sounds while a song plays: rms $BB_RMS, want below $quiet_rms" "$BB_RMS < $quiet_rms"
# ... and the song was really playing: its note comes when it is due.
from=$(plus "$quiet_at" "$(plus "$latency" "$quiet_seconds")")
bb_probe "$recording" "$from" 0.8
bb_log "the quiet song's note ($from +0.8 s): $BB_PROBE"
check "the quiet song's note is not heard: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
check "the quiet song's note sounds at $BB_HZ Hz, want $quiet_note_hz Hz within 2%" \
    "$BB_HZ > $quiet_note_hz * (1 - $pitch_tolerance) && $BB_HZ < $quiet_note_hz * (1 + $pitch_tolerance)"

# Song 2 played until the window was closed, and nothing after.
from=$(plus "$song2_at" "$latency")
len=$(awk -v f="$from" -v c="$close_at" 'BEGIN { print c - f }')
bb_probe "$recording" "$from" "$len"
bb_log "song 2 ($from +$len s): $BB_PROBE"
check "song 2 is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
silence_after "song 2 after the window was closed" "$close_at"

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
