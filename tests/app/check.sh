#!/bin/bash
# zvonkushka --check as a teacher runs it: no display, no sound; the demo
# folder, a folder with a broken instr.ini, and song files named on the
# command line, each as lines and as JSON, in English and in Russian.
# Usage: check.sh PROGRAM DEMO_DIR
set -u
program=$1
demo=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# Runs the program without any display; the status must be $1 and standard
# output must match each pattern after --.
expect() {
    local name=$1 lang=$2 status=$3
    shift 3
    local args=()
    while [[ $1 != -- ]]; do args+=("$1"); shift; done
    shift
    (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES \
        LANG="$lang" timeout 20 "$program" "${args[@]}") >"$scratch/out" 2>"$scratch/err"
    local got=$?
    [[ $got == "$status" ]] || fail "$name: status $got, not $status: $(head -c 300 "$scratch/out" "$scratch/err")"
    for want in "$@"; do
        grep -qE -- "$want" "$scratch/out" || fail "$name: no /$want/ in: $(cat "$scratch/out")"
    done
    # A refused command line says why on standard error; otherwise nothing
    # is there: the report is the whole answer.
    if [[ $status == 2 ]]; then
        grep -q '^zvonkushka: ' "$scratch/err" || fail "$name: no reason on standard error"
    else
        [[ ! -s $scratch/err ]] || fail "$name: standard error: $(head -c 300 "$scratch/err")"
    fi
}

cp -R "$demo" "$scratch/good"
cp -R "$demo" "$scratch/broken"
printf '0\n10\nflute\n' >"$scratch/broken/instr.ini"
head -c 100 "$demo/3.mid" >"$scratch/broken/3.mid"

expect "the demo folder" C 0 --check --data "$scratch/good" -- \
    '^instr\.ini: read; 12 instruments' '^help\.tx: read; [0-9]+ lines of help' '^fon\.bmp: read; a picture of' \
    '^1\.mid: read; [0-9.]+ s long; instruments .*; the lessons. tune: track [0-9]+ "Melody", channel 1'
[[ $(wc -l <"$scratch/out") == 9 ]] || fail "the demo folder: not nine lines"
expect "the demo folder in Russian" ru_RU.UTF-8 0 --check --data "$scratch/good" -- \
    '^instr\.ini: прочитан; инструментов: 12' '^1\.mid: прочитан; длина [0-9.]+ с; .*мелодия уроков: дорожка'
(cd "$scratch/good" && env -u DISPLAY LANG=C timeout 20 "$program" --check) | grep -q '^6\.mid: read' \
    || fail "the start folder is not the one checked"
expect "a broken instr.ini and a cut song" C 1 --check --data "$scratch/broken" -- \
    "^instr\.ini: refused: line 3 is not a whole number \('flute' is not a valid integer value\)" \
    '^3\.mid: refused: it is not a standard MIDI file, or a damaged one' '^1\.mid: read'
expect "a broken instr.ini in Russian" ru_RU.UTF-8 1 --check --data "$scratch/broken" -- \
    '^instr\.ini: не принят: строка 3 — не целое число'
expect "the JSON of a broken folder" C 1 --check --json --data "$scratch/broken" -- \
    '^\{.*"file":"instr\.ini".*"kind":"instruments".*"ok":false.*"reason":"line 3 ' \
    '^\{.*"file":"1\.mid".*"kind":"song".*"ok":true.*"tune":\{"channel":1,.*"first_step_s":.*"length_s":.*"max_keys":[1-3],.*"program":[0-9]+,"steps":[0-9]+,"track":[0-9]+,"track_name":"Melody"' \
    '^\{.*"file":"3\.mid".*"ok":false.*"tune":null'
[[ $(wc -l <"$scratch/out") == 9 ]] || fail "JSON: not one line a file"
expect "the JSON in Russian" ru_RU.UTF-8 1 --check --json --data "$scratch/broken" -- '"reason":"строка 3'
expect "song files named" C 0 --check "$demo/1.mid" "$scratch/good/4.mid" -- \
    "^$demo/1\.mid: read" "^$scratch/good/4\.mid: read"
[[ $(wc -l <"$scratch/out") == 2 ]] || fail "song files named: not two lines"
expect "song files named, one cut and one missing" C 1 --check --json "$scratch/broken/3.mid" "$scratch/none.mid" -- \
    '"file":".*/broken/3\.mid".*"ok":false' '"file":".*/none\.mid".*"ok":false.*"reason":"there is no such file"'
expect "song files named in Russian" ru_RU.UTF-8 1 --check "$scratch/none.mid" -- 'none\.mid: не принят: такого файла нет'
expect "a missing data folder" C 2 --check --data "$scratch/nowhere" --
expect "--json without --check" C 2 --json --
expect "a song file without --check" C 2 "$demo/1.mid" --

if ((failed)); then
    echo "check.sh: FAILED"
    exit 1
fi
echo "check.sh: every case passed"
