#!/bin/bash
# bench/run.sh BUILD_DIR: measures the piano in a private desktop session
# (Xvfb, openbox, PulseAudio with a null sink) and prints a table of figures
# next to their targets. Nothing is judged: the machine's load moves these
# numbers, so they are for a person to read.
set -u
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=benchlib.sh
source "$here/benchlib.sh"
bench_build_tree "$@"
bench_need "$build/bench/audio_bench" "$build/bench/song_click_bench" "$program" "$demo/1.mid"

BB_NAME=bench
BB_DEADLINE=${BB_DEADLINE:-900}
# A failing measurement is reported in the table, not kept as a test failure.
# shellcheck disable=SC2034
BB_KEEP_LOGS_ON_ERROR=0
# shellcheck source=../tests/blackbox/lib.sh
source "$here/../tests/blackbox/lib.sh"
bb_require_tools xwininfo pactl ps
bb_start_session 1024x768

out=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX")
trap 'rm -rf "$out"; bb__on_exit' EXIT

now_ms() { local t=$EPOCHREALTIME; echo "${t/./}" | awk '{ printf "%.3f", $1 / 1000 }'; }
result() { sed -n 's/^RESULT .*\<'"$2"'=\([^ ]*\).*/\1/p' "$1"; }
mem() { awk '$1 ~ /^(VmRSS|VmHWM|RssAnon|RssFile):$/ { printf "%s %s kB  ", $1, $2 }' "/proc/$1/status"; echo; }
section() { printf '\n===== %s (load %s) =====\n' "$1" "$(load)"; }

section "audio_bench"
"$build/bench/audio_bench" 60 | tee "$out/audio.txt"

section "song_click_bench, live audio"
QT_QPA_PLATFORM=offscreen "$build/bench/song_click_bench" "$demo" --rounds 20 | tee "$out/click_live.txt"
section "song_click_bench, offline render"
QT_QPA_PLATFORM=offscreen "$build/bench/song_click_bench" "$demo" --offline --rounds 20 | tee "$out/click_offline.txt"

section "midi_latency_bench"
"$build/bench/midi_latency_bench" 40 | tee "$out/midi_latency.txt"

section "the program"
work=$(mktemp -d "$bb__dir/work/run.XXXXXX")
cp -R "$demo"/. "$work"/
# The window manager lists a window the moment it takes it over, just
# before mapping it: watch that list instead of polling, which would take
# CPU from the program on a 2-core machine.
spy=$out/clientlist
stdbuf -oL xprop -spy -root _NET_CLIENT_LIST >"$spy.raw" 2>/dev/null &
spy_pid=$!
( stdbuf -oL tail -n +1 -f "$spy.raw" | while read -r line; do echo "$(now_ms) $line"; done ) >"$spy" &
stamp_pid=$!
sleep 0.5
t0=$(now_ms)
(cd "$work" && exec "$program") >"$out/program.log" 2>&1 &
pid=$!
# Known to the session, so it is stopped with it however this script ends.
bb__prog_pid=$pid
window=""
until [[ -n $window ]]; do
    sleep 0.05
    window=$(xdotool search --onlyvisible --name "$BB_WINDOW_TITLE" 2>/dev/null | head -n 1)
    kill -0 "$pid" 2>/dev/null || { echo "the program ended at start-up: $(tail -n 5 "$out/program.log")"; exit 1; }
    awk -v t0="$t0" -v t="$(now_ms)" 'BEGIN { exit !(t - t0 > 30000) }' && { echo "no window in 30 s"; exit 1; }
done
sleep 0.2
kill "$spy_pid" "$stamp_pid" 2>/dev/null
wid=$(printf '0x%x' "$window")
shown_at=$(awk -v w="$wid" 'index($0, w) { print $1; exit }' "$spy")
shown_ms=$(awk -v t0="$t0" -v t="$shown_at" 'BEGIN { printf "%.0f", t - t0 }')
echo "window $wid managed $shown_ms ms after exec ($(xwininfo -id "$window" | awk '/Map State/ { print $3 }') now)"
grep -E 'SoundFont|error' "$out/program.log" | head -n 5

sleep 3
rss_start=$(status_kb "$pid" VmRSS) hwm_start=$(status_kb "$pid" VmHWM)
echo "after 3 s: $(mem "$pid")"

for x in 418 194 830 600 300; do
    bb_press "$x" 522 0.4
done
sleep 2
rss_keys=$(status_kb "$pid" VmRSS) hwm_keys=$(status_kb "$pid" VmHWM)
echo "after 5 keys: $(mem "$pid")"

# The stream pauses a moment after the last note fades; measure past that.
sleep 2
echo "stream while idle: $(pactl list sink-inputs | awk '/Corked/ { print "corked " $2 }')"
cpu_idle=$(cpu_percent "$pid" 10)
echo "CPU over 10 s idle: $cpu_idle %"

bb_click $((162 + 8 + 8 + 44)) $((212 + 8 + 8 + 40))
sleep 1.5
echo "while song 1 plays:"
pactl list sink-inputs | grep -E 'Corked|Latency|Sample S[p]ec|application.name' | sed 's/^\s*/  /'
pactl list sinks | grep -E '^\s*(Latency|Sample S[p]ec)' | sed 's/^\s*/  sink /'
echo "  server default: $(pactl info | grep -E 'Default Sample')"
echo "  PulseAudio threads:"
for p in $(pgrep -x pulseaudio); do
    grep -qF "$bb__dir" "/proc/$p/cmdline" 2>/dev/null && ps -L -o tid,cls,rtprio,ni,psr,comm -p "$p" | sed 's/^/    /'
done
ps -L -o tid,cls,rtprio,ni,psr,comm -p "$pid" | sed 's/^/  /'
cpu_song=$(cpu_percent "$pid" 10)
echo "CPU over 10 s of song: $cpu_song % ($(pactl list sink-inputs | awk '/Corked/ { print "corked " $2 }') at the end)"
rss_song=$(status_kb "$pid" VmRSS) hwm_song=$(status_kb "$pid" VmHWM)
echo "after the song: $(mem "$pid")"

section "the sound server restarted under the program"
bb_click 798 268
sleep 2
ours() { pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Zvonkushka"'; }
bb_stop_sound_server TERM
cpu_waiting=$(cpu_percent "$pid" 10)
echo "CPU over 10 s without a server: $cpu_waiting %"
bb_start_sound_server
t0=$(now_ms)
until ours; do
    sleep 0.02
    awk -v t0="$t0" -v t="$(now_ms)" 'BEGIN { exit !(t - t0 > 10000) }' && break
done
back_ms=$(awk -v t0="$t0" -v t="$(now_ms)" 'BEGIN { printf "%.0f", t - t0 }')
ours || back_ms="never (10 s)"
echo "stream back $back_ms ms after the restarted server answered"
bb_stop_session >/dev/null 2>&1

a=$out/audio.txt cl=$out/click_live.txt co=$out/click_offline.txt
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
printf '\n===== figures (load now %s) =====\n' "$(load)"
printf '%-52s %-22s %s\n' "figure" "measured" "target"
row() { printf '%-52s %-22s %s\n' "$1" "$2" "$3"; }
row "output latency, median (server's view)" "$(result "$a" latency_median_ms) ms" "<= 10 ms"
row "output latency, max" "$(result "$a" latency_max_ms) ms" "<= 10 ms"
row "underruns, 60 s note, other core idle" "$(result "$a" underruns_idle)" "0"
row "underruns, 60 s note, one core busy" "$(result "$a" underruns_busy)" "0"
row "underruns, 60 s note, all cores busy" "$(result "$a" underruns_allbusy)" "(for reference)"
row "underruns, notes on the paused stream, one core busy" "$(result "$a" underruns_wake) in $(result "$a" wake_notes)" "0"
row "buffer settled at: idle / one busy / all busy" "$(result "$a" buffer_idle_ms) / $(result "$a" buffer_busy_ms) / $(result "$a" buffer_allbusy_ms) ms" "6 ms, raised to <= 20 ms"
row "latency once settled: idle / one busy" "$(result "$a" settled_latency_idle_ms) / $(result "$a" settled_latency_busy_ms) ms" "<= 10 ms idle"
row "stream paused after note release" "$(result "$a" pause_ms) ms" "(for reference)"
row "CPU silent, audio_bench" "$(result "$a" idle_cpu_pct) %" "<= 1 %"
row "CPU silent, program, 10 s" "$cpu_idle %" "<= 1 %"
row "CPU while a song plays, program, 10 s" "$cpu_song %" "(for reference)"
row "CPU waiting for a sound server, program, 10 s" "$cpu_waiting %" "<= 1 %"
row "stream back after the server restarted" "$back_ms ms" "<= 3000 ms"
row "window mapped after exec" "$shown_ms ms" "<= 300 ms"
row "VmRSS / VmHWM after 3 s" "$(mb "$rss_start") / $(mb "$hwm_start")" "< 80 MB"
row "VmRSS / VmHWM after keys" "$(mb "$rss_keys") / $(mb "$hwm_keys")" "< 80 MB"
row "VmRSS / VmHWM after a song" "$(mb "$rss_song") / $(mb "$hwm_song")" "< 80 MB"
row "song click returns, median (live)" "$(result "$cl" click_median_ms) ms" "a few ms"
row "song click returns, max (live)" "$(result "$cl" click_max_ms) ms" "a few ms"
row "click -> song sounds, median / max (live)" "$(result "$cl" sound_median_ms) / $(result "$cl" sound_max_ms) ms" "no gap"
row "click -> first audible sample, median / max (offline)" "$(result "$co" sound_median_ms) / $(result "$co" sound_max_ms) ms" "no gap"
