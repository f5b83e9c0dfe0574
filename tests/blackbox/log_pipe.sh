#!/bin/bash
# Standard error that does not drain never holds or ends the piano:
# - on a pipe that is full and never read, the window comes within 2 s and
#   key 13 sounds; 400 clicks on a broken song (a line in the log each)
#   leave the window answering (the stop button, then key 13 sounds), and
#   once the pipe is read the log says how many of its lines were left out;
# - on a pipe whose reader has gone, the window comes within 2 s and key 13
#   sounds.
# usage: log_pipe.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

key13_x=418 key_y=522 key13_hz=174.61
song3_x=414 stop_x=798 song_y=268
clicks=400
window_within=2
# The lines are looked for in English.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

bb_start_session 1024x768
pipes=$(mktemp -d "$bb__dir/work/pipes.XXXXXX")

# launched CASE: the window came, in time.
launched() {
    local took
    took=$(awk -v a="$BB_EXEC_TIME" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    bb_log "$1: the window came after ${took}s"
    bb_check "$1: the window came after ${took}s, want at most ${window_within}s" "$took <= $window_within"
    bb_wait_window
}
ended() {
    bb_signal_program TERM
    bb_wait_exit 10
}

# A pipe whose only reader never reads, full before the piano starts.
mkfifo "$pipes/full"
exec {full_reader}<>"$pipes/full"
dd if=/dev/zero of="$pipes/full" bs=4096 count=64 oflag=nonblock status=none 2>/dev/null
BB_PROGRAM_STDERR=$pipes/full bb_launch_watched "$program" "$demo"
launched full
bb_key_sounds full "$key13_x" "$key_y" "$key13_hz"
printf 'not a song\n' >"$BB_WORKDIR/3.mid"
bb_move "$song3_x" "$song_y"
timeout 60 xdotool click --repeat "$clicks" --delay 10 1 || bb_fail "xdotool cannot click $clicks times"
bb_assert_no_dialog
# A song clicked keeps the keys until the stop button gives them back.
bb_click "$stop_x" "$song_y"
bb_key_sounds full-after-clicks "$key13_x" "$key_y" "$key13_hz"
drained=$(bb_artifacts)/full.log
timeout 3 cat <&"$full_reader" | tr -d '\0' >"$drained"
refused=$(grep -c 'zvonkushka\.songs warning' "$drained")
left_out=$(grep -oE 'zvonkushka warning: [0-9]+ lines of the log were left out' "$drained" | grep -oE '[0-9]+' | head -n 1)
bb_log "full: $refused refusals written, ${left_out:-no} lines left out"
[[ -n $left_out ]] || bb_fail "full: the log does not say that lines were left out: $(tail -c 400 "$drained")"
# Every refusal is either written or counted; the count may hold a few other
# lines as well (a busy machine's line about a raised sound buffer).
bb_check "full: $refused refusals written and $left_out left out, want at least $clicks in all" \
    "$refused <= $clicks && $refused + $left_out >= $clicks"
ended
exec {full_reader}<&-

# A pipe whose reader is gone: nothing holds its read end.
mkfifo "$pipes/gone"
exec {gone_reader}<>"$pipes/gone"
exec {gone_writer}>"$pipes/gone"
exec {gone_reader}<&-
BB_PROGRAM_STDERR=$gone_writer bb_launch_watched "$program" "$demo"
exec {gone_writer}>&-
launched gone
bb_key_sounds gone "$key13_x" "$key_y" "$key13_hz"
ended
bb_log "PASS"
