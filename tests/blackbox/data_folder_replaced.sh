#!/bin/bash
# The data folder removed and made again at the same path while the piano
# runs, as a tool that copies a new set over by replacing the folder does:
# a song button then plays the new folder's song, both for a folder given
# with --data and for the folder the piano was started in; and the help
# text, read again when the window is next activated (here: when the
# message about missing sound goes because the sound server came), is the
# new folder's.
# usage: data_folder_replaced.sh PROGRAM WAVPROBE DEMO_DIR
BB_SOUND_SERVER=later
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

# Screen points (1024x768). The help panel lies at 96,48 (449x305) over
# song button 1; its "X" closes it.
help_x=998 help_y=10
help_close_x=528 help_close_y=64
song1_x=222 song_y=268 stop_x=798
# The help text box, clear of its frame and scroll bar.
area=405x255+110+85
text_dark_min=0.02  # the demo text: 0.051; a line or two: far less
latency=1.5         # from the click to a song's sound, with room
loud_rms=0.001

failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }
# replace FOLDER: removes the folder and makes it again with the demo set.
replace() {
    rm -rf "$1" || bb_fail "cannot remove $1"
    mkdir "$1" && cp -R "$demo"/. "$1"/ || bb_fail "cannot make $1 again"
}
# song1_plays NAME: song 1 is heard, and stopped.
song1_plays() {
    local recording=$(bb_artifacts)/$1.wav at from
    bb_record_start "$recording"
    at=$(bb_record_position)
    bb_click "$song1_x" "$song_y"
    from=$(awk -v s="$at" -v l="$latency" 'BEGIN { print s + l }')
    bb_record_until "$(awk -v f="$from" 'BEGIN { print f + 3 }')"
    bb_record_stop
    bb_probe "$recording" "$from" 3
    bb_log "$1: song 1 after the folder was replaced: $BB_PROBE"
    check "$1: song 1 is silent after the folder was replaced (rms $BB_RMS)" "$BB_RMS > $loud_rms"
    bb_click "$stop_x" "$song_y"
}

bb_start_session 1024x768

# A folder given with --data, replaced while a sound server plays.
bb_start_sound_server
bb_data_dir "$demo"
bb_start_program "$program" "" --data "$BB_DATA"
sleep 1
replace "$BB_DATA"
song1_plays data-option
bb_assert_no_dialog
bb_signal_program TERM
bb_wait_exit 10

# The folder the piano was started in. Without a sound server the message
# about the missing sound comes after 10 s; the server then comes, the
# message goes by itself, and the window, active again, reads its help.
# Where the machine has a sound card the piano plays that instead and
# gives no message, so only the song is left to check.
bb_stop_sound_server
if grep -q '^ *[0-9]' /proc/asound/cards 2>/dev/null; then
    bb_start_sound_server
    bb_start_program "$program" "$demo"
    replace "$BB_WORKDIR"
    bb_log "start-folder: a sound card is present: the help text after the message is left out"
else
    # The first folder's help is one short line, the new folder's the demo
    # text: a window still reading the removed folder would keep the short
    # line and add the not-found line below it.
    bb_data_dir "$demo"
    printf 'Старая помощь.\n' >"$BB_DATA/help.tx"
    bb_start_program "$program" "$BB_DATA"
    replace "$BB_WORKDIR"
    bb_wait_dialog 20
    dialog=$BB_DIALOG
    bb_start_sound_server
    dialog_gone() { ! timeout 5 xdotool search --onlyvisible --pid "$BB_PROGRAM_PID" 2>/dev/null | grep -qx "$dialog"; }
    bb_poll 5 dialog_gone || bb_fail "the message box is still open 5 s after the sound server came"
    # The help text is read in the background: the panel is looked at until
    # it shows the new text, or for 10 s.
    bb_click "$help_x" "$help_y"
    shot=$(bb_artifacts)/start-folder-help.png
    bb_wait_dark "$shot" "$area" "$text_dark_min" || true
    text_dark=$BB_DARK
    bb_log "start-folder: help text box after the folder was replaced: dark $text_dark ($shot)"
    check "start-folder: the help panel shows no text after the folder was replaced ($text_dark dark, see $shot)" \
        "$text_dark > $text_dark_min"
    bb_click "$help_close_x" "$help_close_y"
    sleep 0.5
fi
song1_plays start-folder
bb_assert_no_dialog
bb_signal_program TERM
bb_wait_exit 10

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
