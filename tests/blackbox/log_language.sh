#!/bin/bash
# What the piano writes to standard error, the administrator's log, and the
# language of its own words, for a Russian (ru_RU.UTF-8) and an English
# (C.UTF-8) locale:
# - a quiet run, the window shown and the program ended, writes one line only:
#   the start line, with the version, the data folder and the sound server;
#   on a machine with neither an ALSA sequencer nor a JACK server, one line
#   more in the MIDI category says so, in the locale's language;
# - a song that is not a MIDI file gives one line in the songs category that
#   names the song and the reason, in the locale's language, and holds
#   nothing of what the file holds;
# - started with no sound server and no sound card, the piano shows its one
#   message and the same words go to the log, in the locale's language;
# - the window's caption is the same Russian name under both;
# - under a KOI8-R or Windows-1251 locale the log is in that set's bytes;
# - on a desktop without panels, one line says there were none to hide;
# - --verbose adds the piano's debug lines (where the sound plays), not
#   FluidSynth's own, which QT_LOGGING_RULES turns on by their category.
# usage: log_language.sh PROGRAM WAVPROBE DEMO_DIR DOCKWINDOW
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3 dockwindow=$4

song3_x=414 song_y=268
message_at=10         # the message about missing sound, seconds after the start
stamp='[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}'
version=$("$program" --version | awk '{ print $2 }')
# The locale is the test's to choose.
unset LC_ALL LC_MESSAGES LANGUAGE

[[ -x $dockwindow ]] || bb_fail "no dockwindow at $dockwindow"
bb_start_session 1024x768
# A panel for the piano to hide: a desktop without one is worth a line.
bb_spawn dock "$dockwindow" top
dock_pid=${bb__pids[-1]}
bb_poll 10 grep -q '^0x' "$BB_SPAWN_LOG" || bb_fail "the dock did not start: $(cat "$BB_SPAWN_LOG")"

failures=()
fail_case() { failures+=("$1"); bb_log "FAIL $1"; }
# run_log NAME: keeps the program's standard error of the run just ended.
run_log() {
    cp "$BB_PROGRAM_LOG" "$(bb_artifacts)/$1.log"
    printf '%s\n' "$(bb_artifacts)/$1.log"
}
# ends the program, a message box open or not
end_program() {
    bb_signal_program TERM
    bb_poll 10 bb__gone "$BB_PROGRAM_PID" || bb_fail "the program did not end on TERM"
    wait "$BB_PROGRAM_PID" 2>/dev/null
    bb__prog_pid=""
}

declare -A started_re=(
    [C.UTF-8]="zvonkushka $version started; data folder %s; sound: the sound server $PULSE_SERVER, or the sound card \"default\" without one"
    [ru_RU.UTF-8]="zvonkushka $version запущена; папка данных %s; звук: звуковой сервер $PULSE_SERVER, а без него звуковая карта «default»"
)
declare -A song_re=(
    [C.UTF-8]="the song [^ ]*/3\\.mid cannot be played: it is not a standard MIDI file, or a damaged one \\(.*\\)"
    [ru_RU.UTF-8]="песню [^ ]*/3\\.mid сыграть нельзя: это не стандартный MIDI-файл или он повреждён \\(.*\\)"
)
declare -A no_sound_re=(
    [C.UTF-8]="No sound: no audio output could be opened \\(no PulseAudio or PipeWire server, no ALSA sound card\\)\\."
    [ru_RU.UTF-8]="Нет звука: не удалось открыть звуковой выход \\(нет сервера PulseAudio или PipeWire, нет звуковой карты ALSA\\)\\."
)

declare -A no_midi_re=(
    [C.UTF-8]="no MIDI system: neither the ALSA sequencer nor a JACK server is there, so no MIDI keyboard is heard"
    [ru_RU.UTF-8]="MIDI недоступен: нет ни секвенсора ALSA, ни сервера JACK, поэтому MIDI-клавиатуры не слышны"
)
# without_midi LOG LANG: the log without the line saying this machine has
# no MIDI system, which is there at most once, in the MIDI category and the
# locale's language (else the case fails).
without_midi() {
    local midi kept=$1.without-midi
    midi=$(grep -c ' zvonkushka\.midi: ' "$1")
    if ((midi > 1)) || { ((midi == 1)) && ! grep -qE "^$stamp zvonkushka\.midi: ${no_midi_re[$2]}\$" "$1"; }; then
        fail_case "$2: want at most one line saying there is no MIDI system: $(grep 'zvonkushka\.midi' "$1" | head -c 600)"
    fi
    grep -v " zvonkushka\.midi: ${no_midi_re[$2]}\$" "$1" >"$kept"
    log=$kept
}

for lang in C.UTF-8 ru_RU.UTF-8; do
    export LANG=$lang
    # Quiet: the window, then the end. No key is played: on a busy machine
    # a note may run the sound server short and rightly log a raised buffer.
    # bb_wait_window checks the caption.
    bb_start_program "$program" "$demo"
    sleep 1.5
    bb_signal_program TERM
    bb_wait_exit 10
    without_midi "$(run_log "quiet-$lang")" "$lang"
    expected=$(printf "${started_re[$lang]}" "$BB_WORKDIR")
    if (($(wc -l <"$log") != 1)) || ! grep -qxF -- "$(sed -E "s/^$stamp //" "$log")" <<<"zvonkushka: $expected"; then
        fail_case "$lang: a quiet run wrote other than the start line \"<time> zvonkushka: $expected\": $(head -c 600 "$log")"
    else
        bb_log "ok   $lang: quiet run: $(cat "$log")"
    fi
    grep -qE "^$stamp zvonkushka: " "$log" || fail_case "$lang: the start line has no time or category: $(head -n 1 "$log")"

    # A song that is not a MIDI file: one line, the song's name, the reason.
    bb_start_program "$program" "$demo"
    printf 'SECRET-WORDS-OF-A-TEACHER\n' >"$BB_WORKDIR/3.mid"
    bb_click "$song3_x" "$song_y"
    bb_poll 5 grep -q 'zvonkushka.songs' "$BB_PROGRAM_LOG"
    sleep 0.5
    bb_signal_program TERM
    bb_wait_exit 10
    without_midi "$(run_log "song-$lang")" "$lang"
    songs=$(grep -c 'zvonkushka\.songs' "$log")
    if ((songs != 1)) || ! grep -qE "^$stamp zvonkushka\.songs warning: ${song_re[$lang]}\$" "$log"; then
        fail_case "$lang: want one songs line matching \"${song_re[$lang]}\", got $songs: $(grep 'zvonkushka\.songs' "$log" | head -c 600)"
    else
        bb_log "ok   $lang: $(grep 'zvonkushka\.songs' "$log")"
    fi
    grep -q 'SECRET-WORDS' "$log" && fail_case "$lang: the log holds what the song file holds"
    (($(wc -l <"$log") == 2)) || fail_case "$lang: want the start line and the song's line, got: $(head -c 600 "$log")"
done

# A locale in another character set gets the log in its bytes; KOI8-R has
# no guillemets and gets their nearest ASCII.
for charset in CP1251 KOI8-R; do
    export LANG=ru_RU.$charset
    bb_start_program "$program" "$demo"
    sleep 1
    bb_signal_program TERM
    bb_wait_exit 10
    log=$(run_log "quiet-$charset")
    expected=$(printf "${started_re[ru_RU.UTF-8]}" "$BB_WORKDIR")
    [[ $charset == KOI8-R ]] && expected=$(sed 's/«/<</g; s/»/>>/g' <<<"$expected")
    if iconv -f UTF-8 -t UTF-8 "$log" >/dev/null 2>&1; then
        fail_case "$LANG: the log is UTF-8, not $charset: $(head -c 300 "$log")"
    elif ! iconv -f "$charset" -t UTF-8 "$log" | sed -E "s/^$stamp //" | grep -qxF -- "zvonkushka: $expected"; then
        fail_case "$LANG: read as $charset the log is not the start line \"zvonkushka: $expected\": $(iconv -f "$charset" -t UTF-8 "$log" | head -c 400)"
    else
        bb_log "ok   $LANG: the start line in $charset"
    fi
done

# --verbose: the debug line saying where the sound plays, beside the start line.
export LANG=C.UTF-8
bb_start_program "$program" "$demo" --verbose
bb_poll 5 grep -q 'zvonkushka.sound: the sound plays on ' "$BB_PROGRAM_LOG" ||
    fail_case "--verbose: no debug line of where the sound plays: $(head -c 600 "$BB_PROGRAM_LOG")"
bb_signal_program TERM
bb_wait_exit 10
log=$(run_log verbose)
grep -qE "^$stamp zvonkushka: zvonkushka $version started" "$log" || fail_case "--verbose: no start line"
# FluidSynth's own debug lines (hundreds at a start) are not the piano's:
# they come only where QT_LOGGING_RULES asks for their category.
fluid_lines=$(grep -c 'FluidSynth' "$log")
((fluid_lines == 0)) || fail_case "--verbose: $fluid_lines of FluidSynth's lines among $(grep -c . "$log"): $(grep -m 2 'FluidSynth' "$log")"
bb_log "ok   --verbose: $(grep -c . "$log") lines, $(grep 'the sound plays on' "$log" | head -n 1)"
QT_LOGGING_RULES=zvonkushka.fluidsynth.debug=true bb_start_program "$program" "$demo" --verbose
bb_poll 5 grep -q 'zvonkushka.sound: the sound plays on ' "$BB_PROGRAM_LOG"
bb_signal_program TERM
bb_wait_exit 10
log=$(run_log verbose-fluidsynth)
fluid_lines=$(grep -cE "^$stamp zvonkushka\.fluidsynth: FluidSynth: " "$log")
((fluid_lines > 0)) || fail_case "QT_LOGGING_RULES=zvonkushka.fluidsynth.debug=true: none of FluidSynth's lines: $(head -c 600 "$log")"
bb_log "ok   --verbose with FluidSynth's category asked for: $fluid_lines of its lines"

# From here on the desktop has no panel.
kill "$dock_pid"
declare -A no_bars_re=(
    [C.UTF-8]="no desktop bars \\(panels, docks\\) are shown to hide; any shown later stay visible"
    [ru_RU.UTF-8]="панелей рабочего стола \\(панелей, доков\\), которые нужно скрыть, не видно; показанные позже останутся видны"
)

# No sound server and no sound card (ALSA's default device is one that does
# not exist, whatever this machine has).
bb_stop_sound_server TERM
printf 'pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n' >"$(bb_artifacts)/no-card.conf"
export ALSA_CONFIG_PATH=$(bb_artifacts)/no-card.conf
for lang in C.UTF-8 ru_RU.UTF-8; do
    export LANG=$lang
    bb_start_program "$program" "$demo"
    bb_wait_dialog $((message_at + 5))
    sleep 0.2
    end_program
    log=$(run_log "no-sound-$lang")
    if ! grep -qE "^$stamp zvonkushka\.sound warning: ${no_sound_re[$lang]}" "$log"; then
        fail_case "$lang: the no-sound message is not in the log as \"${no_sound_re[$lang]}\": $(head -c 800 "$log")"
    else
        bb_log "ok   $lang: $(grep 'zvonkushka\.sound' "$log" | head -n 1)"
    fi
    if (($(grep -c 'zvonkushka\.desktop' "$log") != 1)) ||
        ! grep -qE "^$stamp zvonkushka\.desktop: ${no_bars_re[$lang]}\$" "$log"; then
        fail_case "$lang: want one line saying no desktop bars are shown: $(grep 'zvonkushka\.desktop' "$log" | head -c 400)"
    fi
done

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
