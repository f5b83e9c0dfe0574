#!/bin/bash
# The piano started before the sound server, as an automatic login may
# start it. With the server 3 s late: the window comes up without a message
# box, none appears later, and key 13 sounds once the server is there. With
# no server for good (on a machine without a sound card): one message box
# 10 s after the start, none before and no second one; when a server then
# appears, the box closes by itself and key 13 sounds without anyone
# pressing anything.
# usage: sound_server_late.sh PROGRAM WAVPROBE DEMO_DIR
BB_SOUND_SERVER=later
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

key_x=418 key_y=522 key_hz=174.61   # key 13, note 53, piano
server_late=3       # seconds after the start
message_at=10       # the message about missing sound, seconds after the start
back_within=3       # seconds from the server's arrival until our stream is there
loud_rms=0.001
pitch_tolerance=0.02

bb_start_session 1024x768
failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }
ours() { timeout 5 pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Zvonkushka"'; }
since() { awk -v s="$1" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - s }'; }
wait_until() { local t; t=$(awk -v s="$1" -v w="$2" -v n="$(date +%s.%N)" 'BEGIN { t = s + w - n; print (t > 0 ? t : 0) }'); sleep "$t"; }

# key13 NAME: records key 13 held 1.5 s and checks its loudness and pitch.
key13() {
    local recording from len
    recording=$(bb_artifacts)/$1.wav
    bb_record_start "$recording"
    bb_press "$key_x" "$key_y" 1.5
    bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
    from=$BB_FROM len=$BB_LEN
    sleep 0.5
    bb_record_stop
    bb_probe "$recording" "$from" "$len"
    bb_log "$1: key 13 ($from +$len s): $BB_PROBE"
    check "$1: key 13 is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
    check "$1: key 13 sounds at $BB_HZ Hz, want $key_hz Hz within 2%" \
        "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"
}

# The server comes 3 s after the start.
started=$(date +%s.%N)
bb_start_program "$program" "$demo"
wait_until "$started" "$server_late"
bb_assert_no_dialog
bb_start_sound_server
arrived=$(date +%s.%N)
bb_poll "$back_within" ours || failures+=("late server: the stream is not there ${back_within}s after the server came")
bb_log "late server: stream there $(since "$arrived") s after the server came"
key13 "late server"
wait_until "$started" $((message_at + 2))
bb_assert_no_dialog
bb_log "late server: no message box $(since "$started") s after the start"
bb_signal_program TERM
bb_wait_exit 10

# No server at all. Where the machine has a sound card, the piano plays it
# after the wait instead of giving a message, and the test must not.
if grep -q '^ *[0-9]' /proc/asound/cards 2>/dev/null; then
    ((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
    bb_log "PASS (a sound card is present: the case without any server is left out)"
    exit 0
fi
bb_stop_sound_server TERM
started=$(date +%s.%N)
bb_start_program "$program" "$demo"
wait_until "$started" $((message_at - 1))
bb_assert_no_dialog
bb_wait_dialog 5
shown=$(since "$started")
bb_log "no server: \"$BB_DIALOG_TITLE\" shown $shown s after the start"
check "no server: the message came $shown s after the start, want about $message_at s" \
    "$shown >= $message_at - 1 && $shown <= $message_at + 4"
dialog=$BB_DIALOG
# Its caption is the program's name, as in every message the program shows;
# its text cannot be read from outside.
check "no server: the message box is titled \"$BB_DIALOG_TITLE\", want \"$(basename "$program")\"" \
    "\"$BB_DIALOG_TITLE\" == \"$(basename "$program")\""
# Nobody answers it; the server comes while it is open, and the message,
# no longer true, goes by itself.
dialog_gone() { ! timeout 5 xdotool search --onlyvisible --pid "$BB_PROGRAM_PID" 2>/dev/null | grep -qx "$dialog"; }
sleep 1
bb_start_sound_server
arrived=$(date +%s.%N)
bb_poll "$back_within" ours || failures+=("server after the message: the stream is not there ${back_within}s after the server came")
bb_log "server after the message: stream there $(since "$arrived") s after the server came"
bb_poll "$back_within" dialog_gone || bb_fail "the message box is still open ${back_within}s after the server came"
bb_log "server after the message: the message box went $(since "$arrived") s after the server came"
bb_assert_no_dialog
key13 "server after the message"
sleep 2
bb_assert_no_dialog

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
