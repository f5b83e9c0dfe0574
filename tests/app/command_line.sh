#!/bin/bash
# The program's command line as an administrator meets it: --help and
# --version answer without a display, a wrong option or an unusable data
# folder is refused with a message and status 2 before any window opens,
# --data DIR makes the piano read DIR, and Qt's own options reach Qt.
# usage: command_line.sh PROGRAM VERSION DATA_DIR
# DATA_DIR is used in place (the program only reads it); the rows that need
# a screen run in a private desktop session.
source "$(dirname "$0")/../blackbox/lib.sh"
program=$1 version=$2 data=$3
[[ -x $program ]] || bb_fail "no program at $program"
[[ -f $data/instr.ini ]] || bb_fail "no data set in $data"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/command_line.XXXXXX") || bb_fail "cannot create a temporary directory"
# The session's own exit trap replaces this one once it starts, so the
# session part removes the folder itself.
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir "$scratch/locked" && chmod 000 "$scratch/locked"
: >"$scratch/a file"

# run_case NAME STATUS STDOUT_REGEX STDERR_REGEX [--as USER] -- ARG...: runs
# the program without a display and checks its exit status and output. An
# empty regex means the stream must be empty. The locale is LANG=$case_lang
# (English unless a case sets it), with nothing in LC_ALL or LC_MESSAGES.
case_lang=C.UTF-8
failures=0
run_case() {
    local name=$1 want=$2 out_re=$3 err_re=$4
    shift 4
    local as=()
    if [[ $1 == --as ]]; then
        as=(setpriv --reuid="$2" --regid="$2" --clear-groups --)
        shift 2
    fi
    shift  # --
    local status=0
    (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES LANG="$case_lang" \
        timeout 20 "${as[@]}" "$program" "$@") >"$scratch/out" 2>"$scratch/err" || status=$?
    local out err problem=""
    out=$(cat "$scratch/out") err=$(cat "$scratch/err")
    ((status == want)) || problem+=" exit status $status, want $want;"
    if [[ -z $out_re ]]; then
        [[ -z $out ]] || problem+=" unexpected output;"
    else
        grep -Eq -- "$out_re" "$scratch/out" || problem+=" output lacks /$out_re/;"
    fi
    if [[ -z $err_re ]]; then
        [[ -z $err ]] || problem+=" unexpected message;"
    else
        grep -Eq -- "$err_re" "$scratch/err" || problem+=" message lacks /$err_re/;"
    fi
    if [[ -n $problem ]]; then
        bb_log "FAIL $name:$problem"
        bb_log "  stdout: $(head -c 400 "$scratch/out")"
        bb_log "  stderr: $(head -c 400 "$scratch/err")"
        failures=$((failures + 1))
    else
        bb_log "ok   $name"
    fi
}

esc_version=${version//./\\.}
run_case "--help" 0 '^Usage: zvonkushka .*--data DIR' '' -- --help
run_case "--help lists files, options, exit statuses" 0 'instr\.ini' '' -- --help
run_case "--help names the exit status for a bad folder" 0 '^  2  ' '' -- --help
run_case "-h" 0 '^Usage: ' '' -- -h
run_case "--version" 0 "^zvonkushka $esc_version\$" '' -- --version
run_case "an unknown option" 2 '' '^zvonkushka: unknown option "--bogus"; see --help$' -- --bogus
run_case "--songs with an unknown mode" 2 '' '^zvonkushka: --songs takes listen, follow or magic, not "karaoke"$' \
    -- --songs karaoke
run_case "a stray argument" 2 '' 'unexpected argument "1\.mid"' -- 1.mid
run_case "--data without a folder" 2 '' '--data needs a value' -- --data
run_case "--data with a missing folder" 2 '' \
    "^zvonkushka: cannot use the data folder \".*/no such folder\": No such file or directory\$" \
    -- --data "$scratch/no such folder"
run_case "--data with a file" 2 '' 'cannot use the data folder ".*/a file": Not a directory$' \
    -- --data "$scratch/a file"
# A good folder passes the check; without a display the piano then stops
# at the display check, which comes after it.
run_case "--data with a good folder, no display" 1 '' 'no graphical display' -- --data "$data"

# The same in Russian: the program's own words follow the locale (the
# locale need not be installed on the machine); names, values and the
# version stay as they are.
case_lang=ru_RU.UTF-8
run_case "--help in Russian" 0 '^Запуск: zvonkushka .*--data DIR' '' -- --help
run_case "--help in Russian lists the options" 0 '^      --zoom F      увеличить окно в F раз' '' -- --help
run_case "--version in Russian" 0 "^zvonkushka $esc_version\$" '' -- --version
run_case "an unknown option in Russian" 2 '' '^zvonkushka: неизвестный параметр "--bogus"; см\. --help$' -- --bogus
run_case "no display in Russian" 1 '' '^zvonkushka: нет графического дисплея' -- --data "$data"
case_lang=C.UTF-8
# A terminal in another character set gets the Russian words in its own
# bytes (the locale needs not be installed: its name tells the set).
for charset in KOI8-R CP1251; do
    for row in "--help|out|^Запуск: zvonkushka .*--data DIR" "--bogus|err|^zvonkushka: неизвестный параметр \"--bogus\"; см\. --help$"; do
        IFS='|' read -r option stream want <<<"$row"
        (cd "$scratch" && env -u DISPLAY -u LC_ALL -u LC_MESSAGES -u LC_CTYPE LANG=ru_RU.$charset \
            timeout 20 "$program" "$option") >"$scratch/out" 2>"$scratch/err"
        if iconv -f UTF-8 -t UTF-8 "$scratch/$stream" >/dev/null 2>&1; then
            bb_log "FAIL $option under ru_RU.$charset: the text is UTF-8, not $charset: $(head -c 200 "$scratch/$stream")"
            failures=$((failures + 1))
        elif ! iconv -f "$charset" -t UTF-8 "$scratch/$stream" | grep -Eq -- "$want"; then
            bb_log "FAIL $option under ru_RU.$charset: read as $charset it lacks /$want/: $(iconv -f "$charset" -t UTF-8 "$scratch/$stream" | head -c 300)"
            failures=$((failures + 1))
        else
            bb_log "ok   $option in Russian, in $charset"
        fi
    done
done

# A folder that cannot be entered. Root enters any folder, so as root this
# case runs as the unprivileged user "nobody", on a copy of the program in
# the scratch folder where nobody cannot reach the program itself (a build
# tree in a private home or a mode-0700 folder).
locked_case=(2 '' 'cannot use the data folder ".*/locked": Permission denied$' -- --data "$scratch/locked")
as_nobody() { setpriv --reuid="$nobody" --regid="$nobody" --clear-groups -- "$@" 2>/dev/null; }
if (($(id -u) != 0)); then
    run_case "--data with a folder that cannot be entered" "${locked_case[@]}"
elif ! command -v setpriv >/dev/null || ! nobody=$(id -u nobody 2>/dev/null); then
    bb_log "SKIP --data with a folder that cannot be entered: running as root, and setpriv or the user" \
        "nobody is missing, so no folder can be denied"
else
    own_program=$program
    if ! as_nobody test -x "$program"; then
        own_program=$scratch/zvonkushka
        cp "$program" "$own_program"
    fi
    if as_nobody test -x "$own_program"; then
        saved_program=$program program=$own_program
        run_case "--data with a folder that cannot be entered (as nobody)" \
            "${locked_case[0]}" "${locked_case[1]}" "${locked_case[2]}" --as "$nobody" "${locked_case[@]:3}"
        program=$saved_program
    else
        bb_log "SKIP --data with a folder that cannot be entered: running as root, and the user nobody" \
            "cannot reach the temporary folder $scratch either, so no folder can be denied"
    fi
fi

# A display no X server answers on: one line and status 1, no abort, and
# nothing left running, the bars' watcher included. The program runs in a
# session of its own, whose members are listed after it ended. The display
# number is far above those Xvfb picks for the other tests.
free_display=""
for n in $(seq 9999 -1 9900); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { free_display=:$n; break; }
done
[[ -n $free_display ]] || bb_fail "no free display number to try"
esc_display=${free_display//./\\.}
run_case "-display $free_display with no server there" 1 '' \
    "^zvonkushka: cannot open the display \"$esc_display\" to show the piano on: .*\\.\$" \
    -- -display "$free_display" --data "$data"
status=0
(cd "$scratch" && DISPLAY=$free_display setsid bash -c 'echo $$ >"$1"; shift; exec timeout 20 "$@"' bash \
    "$scratch/sid" "$program" --data "$data") >"$scratch/out" 2>"$scratch/err" || status=$?
sid=$(cat "$scratch/sid")
sleep 0.5
left=$(pgrep -s "$sid" -a || true)
lines=$(wc -l <"$scratch/err")
if ((status == 1)) && [[ -z $left ]] && ((lines == 1)) &&
    grep -q "^zvonkushka: cannot open the display \"$free_display\"" "$scratch/err"; then
    bb_log "ok   DISPLAY=$free_display with no server there"
else
    bb_log "FAIL DISPLAY=$free_display with no server there: exit status $status, want 1;" \
        "$lines line(s) of message, want 1; left running: ${left:-nothing}"
    bb_log "  stderr: $(head -c 400 "$scratch/err")"
    failures=$((failures + 1))
fi
chmod 700 "$scratch/locked"
((failures == 0)) || bb_fail "$failures case(s) failed"
rm -rf "$scratch"
trap - EXIT

# launcher FILE COMMAND...: a script that execs COMMAND, so the session's
# helpers, which start a program without arguments, start it with them and
# still see its own process.
launcher() {
    local file=$1
    shift
    { echo '#!/bin/bash'; printf 'exec'; printf ' %q' "$@"; echo; } >"$file"
    chmod +x "$file"
}

bb_start_session 1024x768
work=$(mktemp -d "$XDG_RUNTIME_DIR/launch.XXXXXX")

# Started elsewhere with --data, it reads the data set (a missing instr.ini
# would show an error box) and works in that folder.
launcher "$work/with-data" "$program" --data "$data"
bb_start_program "$work/with-data"
[[ $(readlink "/proc/$BB_PROGRAM_PID/cwd") == "$(readlink -f "$data")" ]] ||
    bb_fail "the program works in $(readlink "/proc/$BB_PROGRAM_PID/cwd"), not in $data"
bb_log "ok   --data: runs in $data, no error box"
bb_signal_program TERM
bb_wait_exit 10
((BB_EXIT_STATUS == 0)) || bb_fail "closed with SIGTERM, the program exits with $BB_EXIT_STATUS"

# Qt's -display reaches Qt: with no DISPLAY in its environment the piano
# opens its window on the display named on the command line.
launcher "$work/qt-display" env -u DISPLAY "$program" -display "$DISPLAY" --data "$data"
bb_start_program "$work/qt-display"
bb_log "ok   -display $DISPLAY without DISPLAY set: the window opens there"
bb_signal_program TERM
bb_wait_exit 10
((BB_EXIT_STATUS == 0)) || bb_fail "closed with SIGTERM, the program exits with $BB_EXIT_STATUS"
bb_log "PASS"
