#!/bin/bash
# Odd song files a user may leave in the data folder, each played with song
# button 1 and stopped: damaged copies of a demo song, random bytes, songs
# of extreme size, and names that are no regular file. None may hang the
# program, show a box, or leave a note sounding; after each, the stop button
# gives the keys back and key 13 sounds in tune.
# usage: odd_songs.sh PROGRAM WAVPROBE DEMO_DIR ODDSONG
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3 oddsong=$4
[[ -x $oddsong ]] || bb_fail "no oddsong at $oddsong"

# Screen points (1024x768), as in songs.sh.
song_x=222 song_y=268 stop_x=798
key_x=418 key_y=522 key_hz=174.61   # key 13, note 53, piano after stop
loud_rms=0.001
quiet_rms=0.0003
pitch_tolerance=0.02
play_for=0.8      # a song plays this long before the stop
silent_within=2   # after the stop, as in songs.sh: latency and the reverb's tail
hold=1.2

# name  how the file is made (in the staging folder, as "$name.mid")
rows=(
    "truncated-1   oddsong truncated $demo/1.mid"
    "truncated-4   oddsong truncated $demo/4.mid"
    "flipped-1     oddsong flipped $demo/1.mid 1"
    "flipped-2     oddsong flipped $demo/2.mid 2"
    "flipped-3     oddsong flipped $demo/5.mid 3"
    "random-1      oddsong random 1"
    "random-2      oddsong random 2"
    "tracks-128    oddsong tracks 128"
    "tracks-2000   oddsong tracks 2000"
    "notes-10000   oddsong notes 10000"
    "tempo-0       oddsong tempo0"
    "huge-meta     oddsong hugemeta"
    "huge-sysex    oddsong hugesysex"
    "fifo          mkfifo"
    "directory     mkdir"
    "dev-zero      ln -s /dev/zero"
)

bb_start_session 1024x768
stage=$(bb_artifacts)/odd-songs
rm -rf "$stage"
mkdir -p "$stage"
for row in "${rows[@]}"; do
    read -r name how args <<<"$row"
    [[ $how == oddsong ]] || continue
    read -r kind rest <<<"$args"
    case $kind in
        truncated | flipped) read -r src seed <<<"$rest"; "$oddsong" "$kind" "$src" "$stage/$name.mid" $seed ;;
        *) "$oddsong" "$kind" "$stage/$name.mid" $rest ;;
    esac || bb_fail "oddsong cannot make $name"
done

bb_start_program "$program" "$demo"
recording=$(bb_artifacts)/odd_songs.wav
bb_record_start "$recording"
sleep 0.5
at() { bb_record_position; }

# Puts the row's file in place of 1.mid in the program's folder.
place() {
    local name=$1 how=$2 args=$3 target=$BB_WORKDIR/1.mid
    rm -rf "$target"
    case $how in
        oddsong) cp "$stage/$name.mid" "$target" ;;
        mkfifo) mkfifo "$target" ;;
        mkdir) mkdir "$target" ;;
        ln) ln -s "${args#-s }" "$target" ;;
    esac || bb_fail "cannot put $name in place"
}

results=()
for row in "${rows[@]}"; do
    read -r name how args <<<"$row"
    place "$name" "$how" "$args"
    bb_click "$song_x" "$song_y"
    sleep "$play_for"
    stop_at=$(at)
    bb_click "$stop_x" "$song_y"
    bb_record_until "$(awk -v s="$stop_at" -v w="$silent_within" 'BEGIN { print s + w + 0.4 }')"
    bb_press "$key_x" "$key_y" "$hold"
    results+=("$name $stop_at $BB_DOWN_AT $BB_HELD_UNTIL")
    bb__gone "$BB_PROGRAM_PID" && bb_fail "$name: the program ended"
    bb_assert_no_dialog
    sleep 0.3
done
bb_record_until "$(awk -v p="$(at)" 'BEGIN { print p + 0.5 }')"
bb_record_stop

failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }
for result in "${results[@]}"; do
    read -r name stop_at down held <<<"$result"
    # Silent before the key: the stop ended whatever the file started.
    from=$(awk -v s="$stop_at" -v w="$silent_within" 'BEGIN { print s + w }')
    bb_probe "$recording" "$from" 0.4
    bb_log "$name: after the stop ($from +0.4 s): $BB_PROBE"
    check "$name: still sounding ${silent_within}s after the stop: rms $BB_RMS, want below $quiet_rms" "$BB_RMS < $quiet_rms"
    bb_settled "$down" "$held"
    from=$BB_FROM len=$BB_LEN
    bb_probe "$recording" "$from" "$len"
    bb_log "$name: key 13 after the stop ($from +$len s): $BB_PROBE"
    check "$name: key 13 is too quiet after the stop: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
    check "$name: key 13 sounds at $BB_HZ Hz after the stop, want $key_hz Hz within 2%" \
        "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"
done

bb_signal_program TERM
bb_wait_exit 10
((BB_EXIT_STATUS == 0)) || failures+=("the program ended with status $BB_EXIT_STATUS")
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
