#!/bin/bash
# bench/soak.sh BUILD_DIR [CLICKS] [SEED]: a long day at the piano. Drives the
# real program in a private desktop session (Xvfb, openbox, PulseAudio with a
# null sink) with CLICKS (default 10000) random clicks: keys with all three
# mouse buttons, songs, fast switching between songs, the stop button,
# instruments, the help panel opened and closed. Every few hundred clicks it
# prints the program's resident memory, open descriptors and threads; at the
# end, after the stop button, it checks that the output is silent and the
# sound stream paused. It prints figures and judges only those last two.
#
# Before the measured clicks a warm-up plays every key with every instrument
# and starts every song: the synthesizer loads an instrument's samples when
# a note first needs them, so memory grows until each has been heard once.
# Growth after the warm-up is what a long day adds.
set -u
if (($# < 1)); then
    echo "usage: $0 BUILD_DIR [CLICKS] [SEED]" >&2
    exit 2
fi
build=$(readlink -f "$1")
clicks=${2:-10000}
seed=${3:-1}
here=$(dirname "$(readlink -f "$0")")
program=$build/app/zvonkushka
BB_WAVPROBE=$build/tests/support/wavprobe
for f in "$program" "$BB_WAVPROBE" "$build/demo/1.mid"; do
    [[ -e $f ]] || { echo "missing $f: build the tree first" >&2; exit 2; }
done

BB_NAME=soak
BB_DEADLINE=${BB_DEADLINE:-7200}
# shellcheck source=../tests/blackbox/lib.sh
source "$here/../tests/blackbox/lib.sh"
bb_start_session 1024x768
bb_start_program "$program" "$build/demo"
pid=$BB_PROGRAM_PID

# Screen points (1024x768): the main panel's top-left is at 162,212.
song_x() { echo $((222 + 96 * ($1 - 1))); }
song_y=268 stop_x=798
instrument_x() { echo $((202 + 56 * ($1 - 1))); }
instrument_y=360
help_x=998 help_y=10 help_close_x=528 help_close_y=64
# The keyboard: white keys low, black and white keys high up.
key_left=180 key_right=845 key_rows=(450 522)

status_kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$pid/status"; }
fds() { find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

RANDOM=$seed
# One click as xdotool words: move, press, hold, release.
click_words() {
    local x=$1 y=$2 button=${3:-1} hold=${4:-0.03}
    words+=(mousemove "$x" "$y" mousedown "$button" sleep "$hold" mouseup "$button" sleep 0.02)
    ((done_clicks++))
}
# Adds one random action (one or a few clicks) to the batch.
random_action() {
    local r=$((RANDOM % 100)) i
    if ((r < 60)); then
        click_words $((key_left + RANDOM % (key_right - key_left))) "${key_rows[RANDOM % 2]}" \
            $((1 + RANDOM % 3)) "0.0$((2 + RANDOM % 7))"
    elif ((r < 70)); then
        click_words "$(song_x $((1 + RANDOM % 6)))" "$song_y"
    elif ((r < 75)); then
        for i in 1 2 3; do click_words "$(song_x $((1 + RANDOM % 6)))" "$song_y" 1 0.01; done
    elif ((r < 83)); then
        click_words "$stop_x" "$song_y"
    elif ((r < 93)); then
        click_words "$(instrument_x $((1 + RANDOM % 12)))" "$instrument_y"
    else
        click_words "$help_x" "$help_y"
        words+=(sleep 0.1)
        click_words "$help_close_x" "$help_close_y"
    fi
}

report() {
    printf '%7d clicks %5.0f s   RSS %6s MB (heap %6s, files %5s)   HWM %6s MB   fds %3s   threads %3s\n' \
        "$done_clicks" "$(awk -v s="$start" -v n="$EPOCHREALTIME" 'BEGIN { print n - s }')" \
        "$(mb "$(status_kb VmRSS)")" "$(mb "$(status_kb RssAnon)")" "$(mb "$(status_kb RssFile)")" \
        "$(mb "$(status_kb VmHWM)")" "$(fds)" "$(status_kb Threads)"
}

# Every key with every instrument, then every song for a moment.
warm_up() {
    local instrument i x
    for ((instrument = 1; instrument <= 12; instrument++)); do
        words=()
        click_words "$(instrument_x "$instrument")" "$instrument_y"
        for ((i = 0; i < 21; i++)); do
            x=$((194 + 32 * i))
            click_words "$x" 522 1 0.05
            # A black key follows F, G, A, C and D.
            case $((i % 7)) in 0 | 1 | 2 | 4 | 5) ((i < 20)) && click_words $((x + 16)) 450 1 0.05 ;; esac
        done
        timeout 120 xdotool "${words[@]}" || bb_fail "xdotool failed in the warm-up"
    done
    for ((i = 1; i <= 5; i++)); do
        words=()
        click_words "$(song_x "$i")" "$song_y"
        words+=(sleep 2)
        timeout 120 xdotool "${words[@]}" || bb_fail "xdotool failed in the warm-up"
    done
    settle
}

# The synthesizer keeps the samples of the instruments its channels have
# selected, and a song selects its own on up to 16 channels until the next
# song: what is resident depends on the song played last. So memory is
# compared in one state, reached the same way after the warm-up and at the
# end: song 6 for 2 s, then stop (which gives the keyboard piano again),
# then silence until the sound stream pauses, the moment the program lets
# go of instruments it kept for notes still ringing.
paused() { timeout 5 pactl list sink-inputs 2>/dev/null | grep -q 'Corked: yes'; }
settle() {
    words=()
    click_words "$(song_x 6)" "$song_y"
    words+=(sleep 2)
    click_words "$stop_x" "$song_y"
    words+=(sleep 1)
    timeout 120 xdotool "${words[@]}" || bb_fail "xdotool failed while settling"
    bb_poll 10 paused || echo "settle: the stream did not pause within 10 s"
}

done_clicks=0
start=$EPOCHREALTIME
every=500
echo "soak: $clicks clicks, seed $seed, program $pid (load $(cut -d' ' -f1-3 /proc/loadavg))"
report
first_rss=$(status_kb VmRSS) first_fds=$(fds) first_threads=$(status_kb Threads)
warm_up
echo "warm-up done ($done_clicks clicks)"
report
warm_rss=$(status_kb VmRSS)
clicks=$((clicks + done_clicks))
next_report=$((done_clicks + every))
while ((done_clicks < clicks)); do
    words=()
    while ((${#words[@]} < 400 && done_clicks < clicks)); do random_action; done
    timeout 120 xdotool "${words[@]}" || bb_fail "xdotool failed after $done_clicks clicks"
    bb__gone "$pid" && bb_fail "the program ended after $done_clicks clicks: $(tail -n 20 "$BB_PROGRAM_LOG")"
    bb_assert_no_dialog
    if ((done_clicks >= next_report)); then
        report
        next_report=$((next_report + every))
    fi
done
report
echo "settled as after the warm-up (song 6, stop)"
settle
report
last_rss=$(status_kb VmRSS) last_fds=$(fds) last_threads=$(status_kb Threads)

# The end of the day: stop, then listen.
bb_click "$stop_x" "$song_y"
bb_poll 10 paused && stream=paused || stream="still running"
recording=$(bb_artifacts)/soak-end.wav
bb_record_start "$recording"
sleep 2
bb_record_stop
bb_probe "$recording" 0.2 1.5
echo
echo "RSS: $(mb "$first_rss") MB at start, $(mb "$warm_rss") MB after the warm-up, $(mb "$last_rss") MB at the end"
echo "RSS growth over the random clicks, both settled alike: $(mb $((last_rss - warm_rss))) MB (target under 5 MB)"
echo "descriptors: $first_fds at start, $last_fds at the end; threads: $first_threads at start, $last_threads at the end"
echo "after the stop: $BB_PROBE; stream $stream"
failures=()
awk -v r="$BB_RMS" 'BEGIN { exit !(r < 0.0003) }' || failures+=("the output still sounds after the stop: rms $BB_RMS")
[[ $stream == paused ]] || failures+=("the sound stream is not paused 10 s after the stop")
bb_signal_program TERM
bb_wait_exit 10
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
echo "soak: PASS"
