#!/bin/bash
# The Wayland kiosk route: the kiosk launcher under cage, a compositor that
# shows one program full screen, on its headless backend, the piano drawn
# through cage's XWayland. The piano covers cage's whole output and key 13
# sounds at its pitch; the way-out file ends the launcher, and cage with it,
# with nothing left running.
# cage refuses to run as root: run as root, the test runs itself as the
# user nobody, from copies of what it runs (this script and lib.sh, the
# program, the launcher, the key helper, wavprobe, the demo data) in a
# folder of nobody's own, so that a build tree nobody may not enter (a
# clone in a private home or a mode-0700 folder) does not matter.
if ((EUID == 0)); then
    command -v setpriv >/dev/null || { echo "[cage_session] SKIP: setpriv is not installed" >&2; exit 77; }
    artifacts=${BB_ARTIFACTS:-${TMPDIR:-/tmp}/blackbox-artifacts}
    mkdir -p "$artifacts"
    as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
    own=""
    for base in "${TMPDIR:-/tmp}" /tmp /var/tmp; do
        own=$(mktemp -d "$base/cage-session.XXXXXX") || continue
        chown nobody "$own"
        "${as_nobody[@]}" test -w "$own" && break
        rm -rf "$own"
        own=""
    done
    [[ -n $own ]] || { echo "[cage_session] SKIP: no temporary folder the user nobody can reach (TMPDIR, /tmp, /var/tmp)" >&2; exit 77; }
    here=$(cd "$(dirname "$0")" && pwd)
    mkdir "$own/bin"
    for name in "$1" "$2" "$4" "$5"; do
        [[ -x $name ]] || { echo "[cage_session] FAIL: no program at $name" >&2; rm -rf "$own"; exit 1; }
    done
    cp "$here/cage_session.sh" "$here/lib.sh" "$1" "$2" "$4" "$5" "$own/bin/" &&
        cp -R "$3" "$own/demo" && chmod -R a+rX "$own/bin" "$own/demo" ||
        { echo "[cage_session] FAIL: cannot copy what the test runs to $own" >&2; rm -rf "$own"; exit 1; }
    BB_ARTIFACTS=$own HOME=$own "${as_nobody[@]}" bash "$own/bin/cage_session.sh" "$own/bin/$(basename "$1")" \
        "$own/bin/$(basename "$2")" "$own/demo" "$own/bin/$(basename "$4")" "$own/bin/$(basename "$5")"
    status=$?
    find "$own" -mindepth 1 -maxdepth 1 ! -name bin ! -name demo -exec cp -R {} "$artifacts"/ \; 2>/dev/null
    rm -rf "$own"
    exit "$status"
fi
source "$(dirname "$0")/lib.sh"
program=$1 BB_WAVPROBE=$2 demo=$3 launcher=$4 exit_key=$5
bb_require_tools cage Xwayland xwininfo
[[ -x $launcher ]] || bb_fail "no kiosk launcher at $launcher"

output=1280x720   # the headless backend's one output
key_hz=174.61     # key 13
loud_rms=0.001
pitch_tolerance=0.02

# The session's sound server; its X server is not used: cage brings its own.
BB_WINDOW_MANAGER=none bb_start_session 1024x768
unset DISPLAY
data=$bb__dir/work/data
cp -R "$demo" "$data" || bb_fail "cannot copy the demo data"
exit_file=$bb__dir/kiosk-exit
export ZVONKUSHKA_PROGRAM=$program ZVONKUSHKA_EXIT_KEY=$exit_key ZVONKUSHKA_EXIT_FILE=$exit_file
export ZVONKUSHKA_KIOSK_CONFIG=/nonexistent ZVONKUSHKA_DATA=$data
unset ZVONKUSHKA_OPTIONS ZVONKUSHKA_BLANK_AFTER

cage_log=$(bb_artifacts)/cage.log
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    timeout --foreground -k 5 "$BB_LIFETIME" cage -- "$launcher" >"$cage_log" 2>&1 &
cage_wrapper=$!
bb__pids+=("$cage_wrapper")

# The piano, started by the launcher under cage, and the X display cage's
# XWayland gave it.
piano=""
find_piano() {
    local cage child
    cage=$(pgrep -P "$cage_wrapper" -x cage | head -n 1)
    [[ -n $cage ]] || return 1
    piano=""
    for child in $(pgrep -P "$cage"); do
        piano=$(pgrep -P "$child" -x zvonkushka | head -n 1)
        [[ -n $piano ]] && break
    done
    [[ -n $piano ]] || return 1
    DISPLAY=$(tr '\0' '\n' <"/proc/$piano/environ" 2>/dev/null | sed -n 's/^DISPLAY=//p')
    [[ -n $DISPLAY ]] && export DISPLAY
}
bb_poll 30 find_piano || bb_fail "no piano under cage within 30 s: $(tail -n 5 "$cage_log")"
bb__prog_pid=$piano
BB_PROGRAM_LOG=$cage_log
bb_wait_window
geometry=$(timeout 5 xwininfo -id "$BB_WINDOW" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
[[ $geometry == "$output+0+0" ]] || bb_fail "the piano's window under cage is $geometry, not $output+0+0"
bb_log "the piano covers cage's output ($geometry) on $DISPLAY"

# Key 13 on a 1280 x 720 screen: the main panel's corner is at 290, 188.
sleep 1
recording=$(bb_artifacts)/cage_session.wav
bb_record_start "$recording"
bb_press 546 498 1.5
bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
bb_record_until "$BB_UP_AT"
bb_record_stop
bb_probe "$recording" "$BB_FROM" "$BB_LEN"
bb_check "key 13 is not heard under cage ($BB_PROBE)" "$BB_RMS > $loud_rms"
bb_check "key 13 sounds at $BB_HZ Hz under cage, not $key_hz" \
    "$BB_HZ > $key_hz * (1 - $pitch_tolerance) && $BB_HZ < $key_hz * (1 + $pitch_tolerance)"

watchers=$(pgrep -P "$piano" | tr '\n' ' ')
touch "$exit_file"
cage_gone() { ! kill -0 "$cage_wrapper" 2>/dev/null; }
bb_poll 15 cage_gone || bb_fail "cage still runs 15 s after the way-out file: $(tail -n 5 "$cage_log")"
bb__prog_pid=""
for pid in $piano $watchers; do
    [[ -e /proc/$pid && $(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) != Z ]] &&
        bb_fail "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null)) is left after the session"
done
grep -q "ending the kiosk session" "$cage_log" || bb_fail "the launcher did not say why it ended"
bb_log "PASS"
