#!/bin/bash
# The sound server restarted under the running piano, once as an update
# does (TERM) and once as a crash (KILL, in the middle of a song): the
# piano's stream comes back by itself within 3 s of the server's return,
# nobody has to click anything and no message box appears; a song that was
# playing goes on; nothing played while the server was away is heard late
# (no burst of stale sound) and nothing clicks; key 13 then sounds in tune.
# The log has a line for each loss of the server and each return.
# usage: sound_server_restart.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3
# The log's words are checked in English.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES

# Screen points (1024x768): the main panel's top-left is at 162,212.
key_x=418 key_y=522 key_hz=174.61   # key 13, note 53, piano
song_x=510 song_y=268               # song 4, Калинка: long enough to outlast a restart
stop_x=798
back_within=3       # seconds from the server's return until our stream is there
away=1.5            # seconds the server stays away
loud_rms=0.001
quiet_rms=0.0003
click_peak=0.003    # about 100 steps of 16 bits: a click or a stale note is far above
pitch_tolerance=0.02

bb_start_session 1024x768
bb_start_program "$program" "$demo"
failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }
ours() { timeout 5 pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Zvonkushka"'; }
bb_poll 5 ours || bb_fail "the piano's stream is not on the server before any restart"

for round in TERM KILL; do
    if [[ $round == KILL ]]; then
        bb_click "$song_x" "$song_y"
        sleep 2
    fi
    bb_stop_sound_server "$round"
    # A key played while there is no server must not be heard later.
    bb_press "$key_x" "$key_y" 0.4
    sleep "$away"
    bb_start_sound_server
    returned=$(date +%s.%N)
    bb_poll "$back_within" ours || failures+=("$round: the stream is not back ${back_within}s after the server's return")
    bb_log "$round: stream back $(awk -v r="$returned" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - r }') s after the server's return"
    recording=$(bb_artifacts)/restart_$round.wav
    bb_record_start "$recording"
    if [[ $round == KILL ]]; then
        # The song goes on where it is by now.
        sleep 2
        song_until=$(bb_record_position)
        bb_click "$stop_x" "$song_y"
        sleep 2
    else
        sleep 1
    fi
    quiet_until=$(bb_record_position)
    bb_press "$key_x" "$key_y" 1.5
    down=$BB_DOWN_AT held=$BB_HELD_UNTIL
    sleep 1
    bb_record_stop
    bb_assert_no_dialog

    if [[ $round == KILL ]]; then
        bb_probe "$recording" 0.3 "$(awk -v u="$song_until" 'BEGIN { print u - 0.3 }')"
        bb_log "$round: the song after the restart: $BB_PROBE"
        check "$round: the song does not go on after the restart: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
        from=$(awk -v u="$song_until" 'BEGIN { print u + 1.2 }')
    else
        from=0
    fi
    len=$(awk -v f="$from" -v q="$quiet_until" 'BEGIN { print q - f }')
    bb_probe "$recording" "$from" "$len"
    bb_log "$round: before the key ($from +$len s): $BB_PROBE"
    check "$round: sound before the key (a click or a stale note): peak $BB_PEAK, want below $click_peak" \
        "$BB_PEAK < $click_peak"
    bb_settled "$down" "$held"
    from=$BB_FROM len=$BB_LEN
    bb_probe "$recording" "$from" "$len"
    bb_log "$round: key 13 ($from +$len s): $BB_PROBE"
    check "$round: key 13 is too quiet: rms $BB_RMS, want above $loud_rms" "$BB_RMS > $loud_rms"
    check "$round: key 13 sounds at $BB_HZ Hz, want $key_hz Hz within 2%" \
        "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"
    bb_gaps "$recording" "$(awk -v d="$down" 'BEGIN { print d + 0.2 }')" "$(awk -v d="$down" -v h="$held" 'BEGIN { print h - d - 0.2 }')"
    # Drop-outs depend on how busy the machine is: reported, and measured by
    # the benchmark.
    bb_log "$round: key 13 held: $BB_GAPS drop-outs, ${BB_GAP_SECONDS}s in all"
done

lost=$(grep -c 'zvonkushka\.sound warning: the sound server is lost; waiting for it to come back$' "$BB_PROGRAM_LOG")
back=$(grep -c 'zvonkushka\.sound: the sound server is back (.*); the sound plays there again$' "$BB_PROGRAM_LOG")
bb_log "log: $lost line(s) of the server lost, $back of it back"
check "the log has $lost line(s) of the server lost and $back of it back, want 2 of each: $(grep -v ' zvonkushka: ' "$BB_PROGRAM_LOG" | head -c 800)" \
    "$lost == 2 && $back == 2"

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
