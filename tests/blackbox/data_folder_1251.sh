#!/bin/bash
# A data folder whose name is not UTF-8 (a Windows-1251 name on a school's
# share) works: no message box, no file refused in the log, key 13 sounds
# with the folder's instruments, a song plays, and the log shows the
# folder's name as the locale can (each byte that is no UTF-8 as \xNN).
# usage: data_folder_1251.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3

key13_x=418 key_y=522 key13_hz=174.61
song1_x=222 song_y=268
# "Музыка" in Windows-1251.
name=$'\xcc\xf3\xe7\xfb\xea\xe0'
shown='\xCC\xF3\xE7\xFB\xEA\xE0'
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

bb_start_session 1024x768
bb_data_dir "$demo"
folder=$(dirname "$BB_DATA")/$name
mv "$BB_DATA" "$folder" || bb_fail "cannot make a folder named in Windows-1251"
bb_start_program "$program" "" --data "$folder"
bb_key_sounds key "$key13_x" "$key_y" "$key13_hz"
bb_assert_no_dialog
grep -F "zvonkushka.files" "$BB_PROGRAM_LOG" && bb_fail "a data file is refused: $(grep -F zvonkushka.files "$BB_PROGRAM_LOG")"
grep -qF "data folder $(dirname "$folder")/$shown;" "$BB_PROGRAM_LOG" ||
    bb_fail "the start line does not show the folder as $shown: $(head -n 1 "$BB_PROGRAM_LOG")"
# A song of the folder plays.
recording=$(bb_artifacts)/song.wav
bb_record_start "$recording"
bb_click "$song1_x" "$song_y"
sleep 2
from=$(bb_record_position)
bb_record_until "$(awk -v f="$from" 'BEGIN { print f + 1 }')"
bb_record_stop
bb_probe "$recording" "$from" 1
bb_check "song 1 of the folder is not heard (rms $BB_RMS)" "$BB_RMS > 0.001"
grep -F "zvonkushka.songs" "$BB_PROGRAM_LOG" && bb_fail "the song is refused: $(grep -F zvonkushka.songs "$BB_PROGRAM_LOG")"
bb_log "PASS"
