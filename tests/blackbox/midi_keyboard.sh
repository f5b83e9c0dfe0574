#!/bin/bash
# A MIDI keyboard and an external synthesizer on a JACK server of the
# test's own (the dummy driver: no sound card), played by a keyboard of the
# test's own whose port is marked physical, as a MIDI interface's is:
#   - the keyboard, plugged in after the piano started, is connected by
#     itself; its middle C sounds C4 and shows key 20 pressed until let go;
#   - velocity 30 sounds clearly softer than 120;
#   - the sustain pedal holds a note that was let go;
#   - in a --songs follow lesson, the lit note played on the keyboard moves
#     the lesson on, and a note an octave above counts as its key;
#   - with --midi-in none the piano is no client of the server;
#   - with --midi-out, key 13 clicked sends 9f 35 5a to the port named, and
#     a song's instruments and notes go there, cut by the stop button.
# usage: midi_keyboard.sh PROGRAM WAVPROBE DEMO_DIR JACKFAKE
BB_DEADLINE=${BB_DEADLINE:-160}
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3 jackfake=$4
BB_WAVPROBE=$2
bb_require_tools jackd jack_lsp sox

# Screen points (1024x768): the main panel's top-left is at 162,212.
px=162 py=212
song_y=268 song1_x=222
source "$(dirname "$0")/keys.sh"

failures=()
bb_start_session 1024x768

export JACK_DEFAULT_SERVER=zvbb$$ JACK_NO_START_SERVER=1
bb_spawn jackd jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256
jack_up() { timeout 5 jack_lsp >/dev/null 2>&1; }
bb_poll 10 jack_up || bb_skip "jackd does not start here: $(tail -n 3 "$BB_SPAWN_LOG")"

# ports_of CLIENT: the ports the server lists for a client.
ports_of() { timeout 5 jack_lsp 2>/dev/null | grep "^$1:" || true; }
# connected A B: whether port A is connected to port B.
connected() { timeout 5 jack_lsp -c "$1" 2>/dev/null | grep -qx "   $2"; }
has_client() { [[ -n $(ports_of "$1") ]]; }

# A keyboard fed through a pipe: kbd SEND "90 3c 64".
keyboard_fifo=$(bb_artifacts)/keyboard.fifo
start_keyboard() {
    rm -f "$keyboard_fifo"
    mkfifo "$keyboard_fifo"
    bb_spawn keyboard bash -c "exec '$jackfake' keyboard fakekbd <'$keyboard_fifo'"
    exec {kbd_fd}>"$keyboard_fifo"
}
kbd() { echo "$*" >&"$kbd_fd"; }

# key_crop FILE TAG: a fingerprint of how key TAG is drawn.
key_crop() {
    local x y
    read -r x y <<<"$(key_point "$2")"
    timeout 20 convert "$1" -crop "20x140+$((x - 10))+$((y - 110))" +repage -depth 8 rgb:- | md5sum | cut -c1-32
}
shot_n=0
shot() {
    SHOT=$(bb_artifacts)/shot-$((shot_n++)).png
    bb_screenshot "$SHOT"
}

# ---- plugged in later, heard, shown ----
bb_start_program "$program" "$demo"
bb_poll 10 has_client zvonkushka || bb_fail "the piano made no JACK client: $(cat "$BB_PROGRAM_LOG")"
ports_of zvonkushka | grep -qx 'zvonkushka:midi_in' || failures+=("no port zvonkushka:midi_in: $(ports_of zvonkushka)")
shot
at_rest20=$(key_crop "$SHOT" 20)
at_rest22=$(key_crop "$SHOT" 22)
start_keyboard
bb_poll 10 connected fakekbd:midi_out zvonkushka:midi_in || bb_fail "the keyboard was not connected to the piano"

recording=$(bb_artifacts)/keyboard.wav
bb_record_start "$recording"
sleep 0.3
c4_at=$(bb_record_position)
kbd 90 3c 64
sleep 0.4
shot
[[ $(key_crop "$SHOT" 20) != "$at_rest20" ]] || failures+=("key 20 did not look pressed while note 60 was held")
[[ $(key_crop "$SHOT" 22) == "$at_rest22" ]] || failures+=("key 22 changed while only note 60 was held")
sleep 0.4
kbd 80 3c 40
sleep 0.6
shot
[[ $(key_crop "$SHOT" 20) == "$at_rest20" ]] || failures+=("key 20 still looked pressed after note 60 ended")

# Velocity 30, then 120, each held 0.6 s.
soft_at=$(bb_record_position)
kbd 90 3c 1e
sleep 0.6
kbd 80 3c 40
sleep 0.8
loud_at=$(bb_record_position)
kbd 90 3c 78
sleep 0.6
kbd 80 3c 40
sleep 0.8
# The pedal: note G4 let go after 0.2 s, heard 0.6 s after, with the pedal
# up and then down.
free_at=$(bb_record_position)
kbd 90 43 64
sleep 0.2
kbd 80 43 40
sleep 1.2
kbd b0 40 7f
pedal_at=$(bb_record_position)
kbd 90 43 64
sleep 0.2
kbd 80 43 40
sleep 1.2
kbd b0 40 00
sleep 0.3
end_at=$(bb_record_position)
bb_record_until "$end_at"
bb_record_stop

bb_probe "$recording" "$(awk -v a="$c4_at" 'BEGIN { print a + 0.3 }')" 0.4
bb_log "note 60: $BB_PROBE"
bb_check "note 60 did not sound C4 (261.6 Hz): $BB_PROBE" "$BB_HZ > 254 && $BB_HZ < 269"
bb_probe "$recording" "$soft_at" 0.6
soft=$BB_RMS
bb_probe "$recording" "$loud_at" 0.6
loud=$BB_RMS
bb_log "velocity 30: rms $soft; velocity 120: rms $loud"
bb_check "velocity 30 ($soft) was not clearly softer than 120 ($loud)" "$soft > 0 && $soft < 0.5 * $loud"
bb_probe "$recording" "$(awk -v a="$free_at" 'BEGIN { print a + 0.8 }')" 0.4
free=$BB_RMS
bb_probe "$recording" "$(awk -v a="$pedal_at" 'BEGIN { print a + 0.8 }')" 0.4
held=$BB_RMS
bb_log "0.6 s after the key was let go: $free without the pedal, $held with it"
bb_check "the pedal did not hold the note ($held against $free)" "$held > 4 * $free && $held > 0.002"

# Unplugged while a note is held: nothing rings on.
kbd 90 48 64
sleep 0.3
exec {kbd_fd}>&-
gone() { ! connected zvonkushka:midi_in fakekbd:midi_out; }
bb_poll 10 gone || failures+=("the keyboard's port was still connected after it went")
sleep 0.3
shot
[[ $(key_crop "$SHOT" 32) == "$(key_crop "$(bb_artifacts)/shot-0.png" 32)" ]] ||
    failures+=("key 32 still looked pressed after its keyboard went away")
bb_signal_program TERM
bb_wait_exit 10 || true

# ---- a follow lesson ----
bb_start_program "$program" "$demo" --songs follow
bb_poll 10 has_client zvonkushka || bb_fail "the piano made no JACK client in the lesson"
start_keyboard
bb_poll 10 connected fakekbd:midi_out zvonkushka:midi_in || bb_fail "the keyboard was not connected in the lesson"
bb_click "$song1_x" "$song_y"
# green TAG: whether key TAG is lit in the lesson's green.
green() {
    local x y r g b
    shot
    read -r x y <<<"$(key_point "$1")"
    read -r r g b <<<"$(bb_pixel "$SHOT" "$x" "$y")"
    ((g > 150 && g - r > 60 && g - b > 60))
}
bb_poll 10 green 32 || failures+=("the lesson's first key (32, C5) did not light")
# Demo song 1 opens C5 C5 G4: C5 from the keyboard, then C6, which counts
# as C5 since it is off the screen's keyboard; then G4 lights.
kbd 90 48 64
sleep 0.3
kbd 80 48 40
sleep 0.3
kbd 90 54 64
sleep 0.3
kbd 80 54 40
bb_poll 10 green 27 || failures+=("the lesson did not move on to key 27 (G4) after C5 and C6 from the keyboard")
exec {kbd_fd}>&-
bb_signal_program TERM
bb_wait_exit 10 || true

# ---- --midi-in none ----
bb_start_program "$program" "$demo" --midi-in none
sleep 1
has_client zvonkushka && failures+=("with --midi-in none the piano is a JACK client: $(ports_of zvonkushka)")
bb_signal_program TERM
bb_wait_exit 10 || true

# ---- --midi-out ----
synth_log=$(bb_artifacts)/synth.txt
bb_spawn synth bash -c "exec stdbuf -oL '$jackfake' synth fakesynth >'$synth_log'"
bb_poll 10 has_client fakesynth || bb_fail "the test's synthesizer did not start"
bb_start_program "$program" "$demo" --midi-out fakesynth:midi_in
bb_poll 10 connected zvonkushka:midi_out fakesynth:midi_in || bb_fail "the piano did not connect to fakesynth:midi_in"
read -r x y <<<"$(key_point 13)"
bb_click "$x" "$y"
sent() { grep -qx '9f 35 5a' "$synth_log"; }
bb_poll 5 sent || failures+=("key 13's note on (9f 35 5a) did not reach the port: $(tail -n 5 "$synth_log")")
sent_off() { grep -qx '8f 35 5a' "$synth_log"; }
bb_poll 5 sent_off || failures+=("key 13's note off (8f 35 5a) did not reach the port")
# A song goes there too: its instruments, its notes on its own channels,
# and at the stop button its sound cut.
bb_click "$song1_x" "$song_y"
song_notes() { grep -Eq '^9[0-9a-e] ' "$synth_log"; }
bb_poll 5 song_notes || failures+=("song 1's notes did not reach the port: $(tail -n 5 "$synth_log")")
grep -Eq '^c[0-9a-e] ' "$synth_log" || failures+=("song 1's instruments did not reach the port")
bb_click 798 "$song_y"
cut() { grep -Eq '^b[0-9a-e] 78 00$' "$synth_log"; }
bb_poll 5 cut || failures+=("the stop button did not cut the song's sound on the port")
bb_signal_program TERM
bb_wait_exit 10 || true

bb_stop_session
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
