#!/bin/bash
# bench/playalong.sh BUILD_DIR: what a play-along lesson costs the running
# program, in a private desktop session (Xvfb, openbox, PulseAudio with a
# null sink): its CPU while a follow lesson waits for the child, beside the
# idle piano, and the time from a key's press (xdotool) to its first audible
# sample on the sink's monitor, for the right key in a follow lesson and for
# a key outside a lesson, each after the stream has paused. Nothing is judged.
set -u
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=benchlib.sh
source "$here/benchlib.sh"
bench_build_tree "$@"
BB_WAVPROBE=$build/tests/support/wavprobe
bench_need "$program" "$demo/1.mid" "$BB_WAVPROBE"

BB_NAME=playalong_bench
BB_DEADLINE=${BB_DEADLINE:-300}
# shellcheck disable=SC2034
BB_KEEP_LOGS_ON_ERROR=0
# shellcheck source=../tests/blackbox/lib.sh
source "$here/../tests/blackbox/lib.sh"
bb_start_session 1024x768

# Screen points (1024x768) of song button 1, the stop button, and the
# lower part of a white key by its Tag.
song_y=268 song1_x=222 stop_x=798
key_x() { echo "$1" | awk '{ split("1 3 5 7 8 10 12 13 15 17 19 20 22 24 25 27 29 31 32 34 36", w, " "); for (i in w) if (w[i] == $1) print 162 + 32 + 32 * (i - 1) }'; }
key_y=512
# Song 1's tune opens C5 C5 G4 G4 A4 A4: keys 32 32 27 27 29 29.
tune="32 32 27 27 29 29"
rest=5  # seconds between presses: the held notes end, the stream pauses

recording=$(bb_artifacts)/playalong_bench.wav
# press_onset TAG: presses a key after the rest and prints the milliseconds
# from the press to the first audible sample.
press_onset() {
    sleep "$rest"
    bb_press "$(key_x "$1")" "$key_y" 0.3
    bb_record_until "$(awk -v d="$BB_DOWN_AT" 'BEGIN { print d + 0.6 }')"
    bb_probe "$recording" "$BB_DOWN_AT" 0.5
    awk -v o="$BB_ONSET" -v d="$BB_DOWN_AT" 'BEGIN { if (o < 0) print "never"; else printf "%.1f\n", (o - d) * 1000 }'
}
summary() { tr ' ' '\n' | grep -v never | sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "median %.1f ms, max %.1f ms (%d)", v[int((NR + 1) / 2)], v[NR], NR; else print "none heard" }'; }

bb_start_program "$program" "$demo" --songs follow
pid=$bb__prog_pid
bb_record_start "$recording"
sleep 3
cpu_idle=$(cpu_percent "$pid" 10)
echo "CPU over 10 s idle: $cpu_idle %"

bb_click "$song1_x" "$song_y"
# The intro plays up to the tune's first note (2.4 s), what it holds rings
# 3 s more, then the stream may pause.
sleep 8
cpu_waiting=$(cpu_percent "$pid" 10)
echo "CPU over 10 s of a follow lesson waiting on its first key: $cpu_waiting %"

right=()
for tag in $tune; do
    right+=("$(press_onset "$tag")")
done
echo "right keys in follow, press to first audible sample: ${right[*]} ms"

bb_click "$stop_x" "$song_y"
plain=()
for _ in $tune; do
    plain+=("$(press_onset 13)")
done
echo "key 13 outside a lesson, press to first audible sample: ${plain[*]} ms"
bb_record_stop
bb_stop_session >/dev/null 2>&1

printf '\n===== figures (load now %s) =====\n' "$(load)"
printf '%-58s %s\n' "CPU, program idle, 10 s" "$cpu_idle %"
printf '%-58s %s\n' "CPU, program with a follow lesson waiting, 10 s" "$cpu_waiting %"
printf '%-58s %s\n' "press to sound, right key in follow (paused stream)" "$(echo "${right[*]}" | summary)"
printf '%-58s %s\n' "press to sound, key outside a lesson (paused stream)" "$(echo "${plain[*]}" | summary)"
