#!/bin/bash
# The kiosk session's settings and its account of how the piano ended, on a
# bare X server: the last line for a name in kiosk.conf wins and the
# environment wins over the file; ZVONKUSHKA_BLANK_AFTER is read as decimal
# seconds ("08" is 8) and a value out of range or not a number gives one
# line and the default (never blank); the lines in the log are the
# session's and the piano's only, with no shell notice for a killed piano.
# Then the real piano with a wrong option (status 2) and with a display it
# cannot open (status 1): each is started again and counted like a broken
# data folder, the pause says what was wrong, and the session goes on.
# usage: kiosk_settings.sh PROGRAM WAVPROBE DEMO_DIR LAUNCHER EXIT_KEY
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3 launcher=$4 exit_key=$5
[[ -x $launcher ]] || bb_fail "no kiosk launcher at $launcher"
[[ -x $exit_key ]] || bb_fail "no way-out key helper at $exit_key"
bb_require_tools xset

BB_WINDOW_MANAGER=none bb_start_session 1024x768
work=$bb__dir/work/kiosk
mkdir -p "$work"
exit_file=$work/exit
config=$work/kiosk.conf
# A stand-in for the piano: writes the arguments it was given, one a line,
# and waits to be ended.
stub=$work/piano
cat >"$stub" <<EOF
#!/bin/bash
printf '%s\n' "\$@" >"$work/args.\$\$"
exec sleep 60
EOF
chmod +x "$stub"
export ZVONKUSHKA_EXIT_KEY=$exit_key ZVONKUSHKA_EXIT_FILE=$exit_file ZVONKUSHKA_KIOSK_CONFIG=$config
unset ZVONKUSHKA_DATA ZVONKUSHKA_OPTIONS ZVONKUSHKA_BLANK_AFTER

failures=()
launcher_pid="" launcher_log=""
start_launcher() {
    launcher_log=$(bb_artifacts)/$1.log
    rm -f "$exit_file" "$work"/args.*
    "$launcher" >"$launcher_log" 2>&1 &
    launcher_pid=$!
    bb__pids+=("$launcher_pid")
}
stub_started() { compgen -G "$work/args.*" >/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }
end_launcher() {
    touch "$exit_file"
    if bb_poll 10 gone "$launcher_pid"; then
        wait "$launcher_pid"
    else
        failures+=("$1: the way-out file did not end the session")
        kill -KILL "$launcher_pid"
    fi
}
saver_timeout() { timeout 5 xset q | sed -n 's/^ *timeout: *\([0-9]*\).*/\1/p'; }
# Every line is the session's own, or one the piano's stand-in wrote.
shell_noise() { grep -v '^zvonkushka-kiosk: ' "$launcher_log"; }

# ---- the settings, with the stand-in ----
# case | kiosk.conf (\n between lines) | ZVONKUSHKA_BLANK_AFTER in the
# environment (- for none) | the data folder given | the screen saver's
# timeout | lines naming ZVONKUSHKA_BLANK_AFTER
cases=(
    "last line wins|ZVONKUSHKA_DATA=/srv/first\nZVONKUSHKA_DATA=\"/srv/second\"|-|/srv/second|0|0"
    "environment wins|ZVONKUSHKA_BLANK_AFTER=1200\nZVONKUSHKA_DATA=/srv/file|900|/srv/file|900|0"
    "blank after|ZVONKUSHKA_BLANK_AFTER=1200|-|$demo|1200|0"
    "leading zero|ZVONKUSHKA_BLANK_AFTER=08|-|$demo|8|0"
    "largest|ZVONKUSHKA_BLANK_AFTER=32767|-|$demo|32767|0"
    "Windows line end|ZVONKUSHKA_BLANK_AFTER=300\r|-|$demo|300|0"
    "out of range|ZVONKUSHKA_BLANK_AFTER=32768|-|$demo|0|1"
    "far out of range|ZVONKUSHKA_BLANK_AFTER=99999999999999999999|-|$demo|0|1"
    "not a number|ZVONKUSHKA_BLANK_AFTER=ten|-|$demo|0|1"
    "negative|ZVONKUSHKA_BLANK_AFTER=-5|-|$demo|0|1"
    "an earlier bad line|ZVONKUSHKA_BLANK_AFTER=ten\nZVONKUSHKA_BLANK_AFTER=60|-|$demo|60|0"
)
export ZVONKUSHKA_PROGRAM=$stub
for row in "${cases[@]}"; do
    IFS='|' read -r name conf env_blank want_data want_timeout want_lines <<<"$row"
    printf '%b\n' "$conf" >"$config"
    if [[ $env_blank == - ]]; then unset ZVONKUSHKA_BLANK_AFTER; else export ZVONKUSHKA_BLANK_AFTER=$env_blank; fi
    # The demo set stands for the default folder only where /srv/zvonkushka is not.
    [[ $want_data == "$demo" ]] && ZVONKUSHKA_DATA=$demo && export ZVONKUSHKA_DATA
    [[ $want_data == "$demo" ]] || unset ZVONKUSHKA_DATA
    start_launcher "settings-${name// /-}"
    if ! bb_poll 10 stub_started; then
        failures+=("$name: the piano was not started: $(tail -n 3 "$launcher_log")")
        end_launcher "$name"
        continue
    fi
    args=$(cat "$work"/args.*)
    data=$(sed -n '/^--data$/{n;p;q}' <<<"$args")
    [[ $data == "$want_data" ]] || failures+=("$name: the piano got the data folder \"$data\", not $want_data")
    timeout_now=$(saver_timeout)
    [[ $timeout_now == "$want_timeout" ]] || failures+=("$name: the screen saver's timeout is \"$timeout_now\", not $want_timeout")
    lock=0
    grep -qx -- --allow-screen-lock <<<"$args" && lock=1
    ((lock == (want_timeout > 0))) || failures+=("$name: --allow-screen-lock given $lock, with a timeout of $want_timeout")
    lines=$(grep -c 'ZVONKUSHKA_BLANK_AFTER' "$launcher_log")
    ((lines == want_lines)) || failures+=("$name: $lines line(s) about ZVONKUSHKA_BLANK_AFTER, not $want_lines: $(cat "$launcher_log")")
    end_launcher "$name"
    noise=$(shell_noise)
    [[ -z $noise ]] || failures+=("$name: lines not the session's in the log: $noise")
    bb_log "$name: data $data, screen saver timeout $timeout_now"
done
unset ZVONKUSHKA_BLANK_AFTER
printf 'ZVONKUSHKA_DATA=%s\n' "$demo" >"$config"

# ---- a killed piano: said so once, no shell notice ----
start_launcher killed
bb_poll 10 stub_started || bb_fail "the stand-in piano was not started: $(cat "$launcher_log")"
first=$(basename "$(compgen -G "$work/args.*")")
kill -KILL "${first#args.}"
restarted() { (($(compgen -G "$work/args.*" | wc -l) >= 2)); }
bb_poll 5 restarted || failures+=("a killed piano was not started again: $(cat "$launcher_log")")
end_launcher killed
grep -q "the piano ended (status 137): it was ended by SIGKILL; starting it again" "$launcher_log" ||
    failures+=("the session did not say that the piano was killed: $(cat "$launcher_log")")
noise=$(shell_noise)
[[ -z $noise ]] || failures+=("a killed piano left lines not the session's in the log: $noise")

# ---- the real piano refusing to start: counted, paused, named, never the end ----
export ZVONKUSHKA_PROGRAM=$program ZVONKUSHKA_DATA=$demo ZVONKUSHKA_KIOSK_RESTARTS=3 ZVONKUSHKA_KIOSK_PAUSE=2
# case | options | status | what the pause line must name
refusals=(
    "unknown option|--no-such-option|2|it refused its options (ZVONKUSHKA_OPTIONS: --no-such-option)"
    "another display|-display :77|1|could not open a display although the session's display $DISPLAY answers; do the options (ZVONKUSHKA_OPTIONS: -display :77) name another?"
)
for row in "${refusals[@]}"; do
    IFS='|' read -r name opts status cause <<<"$row"
    export ZVONKUSHKA_OPTIONS=$opts
    start_launcher "refused-${name// /-}"
    paused() { grep -q "ended 3 times within 30 s; waiting 2 s before starting it again (the last time, status $status: " "$launcher_log"; }
    if ! bb_poll 15 paused; then
        failures+=("$name: no pause after 3 failed starts: $(tail -n 4 "$launcher_log")")
    else
        grep -qF -- "$cause" "$launcher_log" || failures+=("$name: the session's lines do not say \"$cause\": $(cat "$launcher_log")")
        grep -q "data folder" "$launcher_log" && failures+=("$name: the session blames the data folder: $(cat "$launcher_log")")
        after_pause() { (($(grep -c "the piano ended (status $status)" "$launcher_log") > 3)); }
        bb_poll 6 after_pause || failures+=("$name: the piano was not started again after the pause")
    fi
    kill -0 "$launcher_pid" 2>/dev/null || failures+=("$name: the session ended: $(tail -n 3 "$launcher_log")")
    end_launcher "$name"
    bb_log "$name: $(grep -c "the piano ended (status $status)" "$launcher_log") starts refused with status $status, the session went on"
done

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
