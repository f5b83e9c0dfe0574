#!/bin/bash
# Odd data files under the names the program reads at start-up:
# - instr.ini or fon.bmp a FIFO: the window opens after one error box, and
#   the keys sound after the stop button;
# - help.tx a FIFO or a symlink to /dev/zero: a help file that cannot be
#   read, so the panel looks just as it does without help.tx, and no box;
# - help.tx of 300 MB (sparse) with the largest fon.bmp allowed: memory
#   stays under the cap, and the panel shows text at its start and at its
#   end, where the note is (the exact text and note are checked in the
#   widget test oddfiles_test).
# usage: odd_files.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

# A start-up that ends early leaves the main panel at its stored place, its
# top-left at 0,24 instead of centred at 162,212 (1024x768).
stop_x=636 stop_y=80
key_x=256 key_y=334 key_hz=174.61   # key 13, piano after stop
help_x=998 help_y=10
memo_x=300 memo_y=200               # inside the help panel's text box
blank_x=500 blank_y=120             # inside it, right of where its lines end
# The text box's area, clear of its frame and scroll bar.
area=405x255+110+85
loud_rms=0.001
pitch_tolerance=0.02
max_rss_mb=160

failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }
dark_share() { bb_dark_share "$1" "$area"; }
vm() { awk -v k="$1:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$BB_PROGRAM_PID/status"; }

bb_start_session 1024x768
recording=$(bb_artifacts)/odd_files.wav
bb_record_start "$recording"

# A start-up file that is a FIFO: one box, then the window, then the keys.
for name in instr.ini fon.bmp; do
    bb_data_dir "$demo"
    rm -f "$BB_DATA/$name"
    mkfifo "$BB_DATA/$name"
    bb_launch_program "$program" "$BB_DATA"
    bb_wait_dialog 20
    bb_log "$name as a FIFO: box \"$BB_DIALOG_TITLE\""
    check "$name as a FIFO: the box is titled \"$BB_DIALOG_TITLE\", want \"$(basename "$program")\"" \
        "\"$BB_DIALOG_TITLE\" == \"$(basename "$program")\""
    timeout 5 xdotool windowactivate --sync "$BB_DIALOG" >/dev/null 2>&1
    timeout 5 xdotool key Return || bb_fail "xdotool cannot press Return"
    bb_wait_window
    sleep 1
    bb_assert_no_dialog
    bb_click "$stop_x" "$stop_y"
    sleep 0.5
    bb_press "$key_x" "$key_y" 1.2
    bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
    from=$BB_FROM len=$BB_LEN
    bb_record_until "$BB_UP_AT"
    bb_probe "$recording" "$from" "$len"
    bb_log "$name as a FIFO: key 13 after stop: $BB_PROBE"
    check "$name as a FIFO: key 13 is too quiet after the stop: rms $BB_RMS" "$BB_RMS > $loud_rms"
    check "$name as a FIFO: key 13 sounds at $BB_HZ Hz, want $key_hz" \
        "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"
    bb_assert_no_dialog
    bb_signal_program TERM
    bb_wait_exit 10
done
bb_record_stop

# help_panel NAME DATADIR: opens the help panel and keeps a screenshot of it
# as $(bb_artifacts)/NAME.png, taken once the panel shows its white text box
# with a line in it (10 s at most: the line comes from the background); no
# box may come.
help_panel() {
    bb_start_program "$program" "$2"
    bb_click "$help_x" "$help_y"
    shot=$(bb_artifacts)/$1.png
    bb_poll 10 panel_with_a_line || true
    bb_assert_no_dialog
}
panel_with_a_line() {
    bb_screenshot "$shot"
    [[ $(bb_pixel "$shot" "$blank_x" "$blank_y") == "255 255 255" ]] &&
        awk -v d="$(dark_share "$shot")" 'BEGIN { exit !(d > 0) }'
}

bb_data_dir "$demo"
rm -f "$BB_DATA/help.tx"
help_panel help-missing "$BB_DATA"
bb_signal_program TERM
bb_wait_exit 10
for kind in fifo dev-zero; do
    bb_data_dir "$demo"
    rm -f "$BB_DATA/help.tx"
    case $kind in
        fifo) mkfifo "$BB_DATA/help.tx" ;;
        dev-zero) ln -s /dev/zero "$BB_DATA/help.tx" ;;
    esac
    help_panel "help-$kind" "$BB_DATA"
    for shot in "help-$kind" help-missing; do
        timeout 20 convert "$(bb_artifacts)/$shot.png" -crop "$area" +repage "$(bb_artifacts)/$shot-text.png" ||
            bb_fail "cannot crop $shot.png"
    done
    differ=$(timeout 20 compare -metric AE "$(bb_artifacts)/help-$kind-text.png" \
        "$(bb_artifacts)/help-missing-text.png" null: 2>&1 || true)
    bb_log "help.tx as $kind: $differ pixels of the text box differ from a missing help.tx"
    check "help.tx as $kind: the help panel differs from that of a missing help.tx in $differ pixels" "$differ == 0"
    bb_signal_program TERM
    bb_wait_exit 10
done

# 300 MB of help, all but its first line a hole, and the largest picture.
bb_data_dir "$demo"
printf 'Первая строка помощи.\n' >"$BB_DATA/help.tx"
truncate -s 300M "$BB_DATA/help.tx"
timeout 60 convert -size 3840x2400 gradient:white-gray -type TrueColor "BMP3:$BB_DATA/fon.bmp" ||
    bb_fail "cannot make the largest background picture"
bb_start_program "$program" "$BB_DATA"
bb_click "$help_x" "$help_y"
# The text is prepared in the background: the panel is looked at until it
# shows text, or for 15 s.
bb_wait_dark "$(bb_artifacts)/help-huge-start.png" "$area" 0.001 15 || true
start_dark=$BB_DARK
# To the end of the text, where the note is.
bb_click "$memo_x" "$memo_y"
timeout 5 xdotool key ctrl+End || bb_fail "xdotool cannot press ctrl+End"
sleep 1.5
bb_screenshot "$(bb_artifacts)/help-huge-end.png"
end_dark=$(dark_share "$(bb_artifacts)/help-huge-end.png")
rss=$(vm VmRSS) hwm=$(vm VmHWM)
bb_log "300 MB help.tx, 3840 x 2400 fon.bmp: text box dark at the start $start_dark, at the end $end_dark; VmRSS $rss MB, VmHWM $hwm MB"
check "300 MB help.tx: no text at the start of the help panel ($start_dark dark)" "$start_dark > 0.001"
check "300 MB help.tx: no note at the end of the help panel ($end_dark dark)" "$end_dark > 0.001"
check "300 MB help.tx, 3840 x 2400 fon.bmp: the program's memory peaked at $hwm MB, want below $max_rss_mb MB" "$hwm < $max_rss_mb"
bb_assert_no_dialog
bb_signal_program TERM
bb_wait_exit 10

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
