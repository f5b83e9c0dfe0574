# Shared by the black-box tests: a private desktop (Xvfb, openbox, a
# PulseAudio server with a null sink) in which the built program runs and is
# driven with real input, and tools to record and measure what it plays.
#
# Source this file, then call bb_start_session. Nothing here touches the
# user's own display or audio server: every daemon gets its own socket, home
# and runtime directory inside one temporary directory, and everything is
# stopped and removed when the test's shell exits, however it exits.
#
# Settings (environment):
#   BB_ARTIFACTS  directory where screenshots and, on failure, logs are kept
#   BB_SOUND_SERVER  "later": the session starts without PulseAudio, which
#                 the test starts itself with bb_start_sound_server
#   BB_WINDOW_MANAGER  "none": a bare X server, as a kiosk session has it
#                 (default openbox)
#   BB_DEADLINE   seconds after which the test gives up (default 100;
#                 0 = never, for sessions used by hand)
#   BB_LIFETIME   hard upper bound for every daemon, even if this shell is
#                 killed outright (default BB_DEADLINE + 30; 0 = unbounded)

# The BB_ variables set here are read by the tests that source this file.
# shellcheck disable=SC2034
BB_WINDOW_TITLE=${BB_WINDOW_TITLE:-Звонкуша}
BB_DEADLINE=${BB_DEADLINE:-100}
if ((BB_DEADLINE > 0)); then
    BB_LIFETIME=${BB_LIFETIME:-$((BB_DEADLINE + 30))}
else
    BB_LIFETIME=${BB_LIFETIME:-0}
fi
BB_RATE=48000
BB_NAME=${BB_NAME:-$(basename "${0%.sh}")}

bb__dir=""
bb__pids=()
bb__watchdog=""
bb__prog_pid=""
bb__rec_pid=""
bb__rec_file=""
bb__pulse_pid=""
bb__pulse_paused=""
bb__pulse_runs=0
bb__failed=0

bb_log() { printf '[%s] %s\n' "$BB_NAME" "$*" >&2; }

bb_skip() {
    bb_log "SKIP: $*"
    exit 77
}

bb_fail() {
    bb_log "FAIL: $*"
    bb__failed=1
    exit 1
}

# The artifacts directory of this test, created on first use.
bb_artifacts() {
    local dir=${BB_ARTIFACTS:-${TMPDIR:-/tmp}/blackbox-artifacts}/$BB_NAME
    mkdir -p "$dir"
    printf '%s\n' "$dir"
}

bb_require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || bb_skip "$tool is not installed"
    done
}

# Seconds since the epoch, with fractions.
bb__now() { date +%s.%N; }
bb__after() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# Starts a daemon in the background with its output in the session's logs and
# a hard bound on its life, and remembers it for bb_stop_session.
bb__spawn() {
    local name=$1
    shift
    timeout --foreground -k 5 "$BB_LIFETIME" "$@" >"$bb__dir/$name.log" 2>&1 &
    bb__pids+=("$!")
}

# Runs "$@" every 0.1 s until it succeeds or SECONDS_ pass.
bb__poll() {
    local seconds=$1
    shift
    local end
    end=$(awk -v n="$(bb__now)" -v s="$seconds" 'BEGIN { printf "%.3f", n + s }')
    until "$@"; do
        bb__after "$(bb__now)" "$end" && return 1
        sleep 0.1
    done
    return 0
}

bb__x_ready() { timeout 5 xdpyinfo >/dev/null 2>&1; }
bb__wm_ready() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
bb__pulse_ready() { timeout 5 pactl info >/dev/null 2>&1; }

bb__stop_pid() {
    local pid=$1 grace=${2:-5}
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null
    bb__poll "$grace" bb__gone "$pid" && return 0
    kill -KILL "$pid" 2>/dev/null
    bb__poll 2 bb__gone "$pid"
}
bb__gone() { ! kill -0 "$1" 2>/dev/null; }

# bb_start_session [WIDTHxHEIGHT]
bb_start_session() {
    local size=${1:-1024x768}
    bb_require_tools Xvfb openbox pulseaudio pactl parec xdotool xdpyinfo xprop timeout awk
    bb__dir=$(mktemp -d "${TMPDIR:-/tmp}/blackbox.XXXXXX") || bb_fail "cannot create a temporary directory"
    trap 'bb__on_exit' EXIT
    trap 'bb_log "interrupted"; exit 130' INT
    trap 'bb_log "FAIL: gave up after ${BB_DEADLINE}s (or was told to stop)"; bb__failed=1; exit 1' TERM
    if ((BB_DEADLINE > 0)); then
        ( trap 'kill "$s" 2>/dev/null; exit 0' TERM
          sleep "$BB_DEADLINE" & s=$!
          wait "$s" && kill -TERM $$ ) >/dev/null 2>&1 &
        bb__watchdog=$!
    fi

    # A home and runtime directory of our own, so neither the daemons nor the
    # program read or write the real user's settings or find a real desktop.
    mkdir -p "$bb__dir/home" "$bb__dir/run" "$bb__dir/work"
    chmod 700 "$bb__dir/run"
    export HOME=$bb__dir/home XDG_RUNTIME_DIR=$bb__dir/run
    export XDG_CONFIG_HOME=$bb__dir/home/.config XDG_CACHE_HOME=$bb__dir/home/.cache
    unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER XAUTHORITY
    export QT_QPA_PLATFORM=xcb

    # Xvfb picks a free display number itself and reports it when it is ready
    # to accept connections, so parallel tests never race for one.
    local fifo=$bb__dir/displayfd
    mkfifo "$fifo"
    timeout --foreground -k 5 "$BB_LIFETIME" \
        Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >"$bb__dir/xvfb.log" 2>&1 &
    bb__pids+=("$!")
    local display=""
    read -r -t 20 display <"$fifo" || true
    [[ $display =~ ^[0-9]+$ ]] || bb_fail "Xvfb did not start: $(tail -n 5 "$bb__dir/xvfb.log")"
    export DISPLAY=:$display
    bb__poll 20 bb__x_ready || bb_fail "Xvfb on $DISPLAY does not answer"

    if [[ ${BB_WINDOW_MANAGER:-openbox} == openbox ]]; then
        bb__spawn openbox openbox --sm-disable
        bb__poll 20 bb__wm_ready || bb_fail "openbox did not take over $DISPLAY: $(tail -n 5 "$bb__dir/openbox.log")"
    fi

    # Clients must never start a server of their own when ours is not there.
    printf 'autospawn = no\n' >"$bb__dir/client.conf"
    export PULSE_CLIENTCONFIG=$bb__dir/client.conf
    export PULSE_SERVER=unix:$bb__dir/native
    unset PULSE_SINK PULSE_SOURCE
    if [[ ${BB_SOUND_SERVER:-now} == later ]]; then
        bb_log "session on $DISPLAY, audio at $PULSE_SERVER (no sound server yet)"
        return 0
    fi
    bb_start_sound_server
    bb_log "session on $DISPLAY, audio at $PULSE_SERVER"
}

# bb_start_sound_server: starts the session's PulseAudio (again) on the
# session's socket and waits until it answers. With BB_SOUND_SERVER=later,
# bb_start_session leaves this to the test.
bb_start_sound_server() {
    # Each run keeps a log of its own.
    local log=pulseaudio
    ((bb__pulse_runs++ > 0)) && log=pulseaudio-$bb__pulse_runs
    # -n: no default.pa, so only the modules named here are loaded; the null
    # sink at 48 kHz is the only (and so the default) output, its monitor is
    # what the tests record.
    bb__spawn "$log" env -u DISPLAY pulseaudio -n --daemonize=no --system=false \
        --exit-idle-time=-1 --use-pid-file=no --disallow-exit=yes --log-target=stderr \
        -L "module-native-protocol-unix socket=$bb__dir/native auth-anonymous=1" \
        -L "module-null-sink sink_name=bbsink rate=$BB_RATE channels=2" \
        -L "module-always-sink"
    bb__pulse_pid=${bb__pids[-1]}
    bb__poll 20 bb__pulse_ready || bb_fail "PulseAudio did not start: $(tail -n 5 "$bb__dir/$log.log")"
    timeout 5 pactl set-default-sink bbsink || bb_fail "cannot make the null sink the default"
}

# bb_stop_sound_server [SIGNAL]: ends the session's PulseAudio with SIGNAL
# (default TERM, as a restart by an update; KILL, as a crash) and waits
# until it is gone. A recording in progress is stopped first.
bb_stop_sound_server() {
    local signal=${1:-TERM} daemon
    [[ -n $bb__pulse_pid ]] || bb_fail "no sound server of the session is running"
    bb_record_stop
    # The daemon runs under the `timeout` that bounds its life.
    daemon=$(pgrep -P "$bb__pulse_pid" -x pulseaudio 2>/dev/null)
    [[ -n $daemon ]] || bb_fail "cannot find the session's PulseAudio under $bb__pulse_pid"
    kill "-$signal" "$daemon" || bb_fail "cannot send $signal to PulseAudio"
    bb__poll 10 bb__gone "$daemon" || bb_fail "PulseAudio did not end after $signal"
    wait "$bb__pulse_pid" 2>/dev/null
    bb__pulse_pid=""
}

# bb_kill_x_server: ends the session's X server at once, as a crash or the
# end of a login session does, and waits until it is gone. The window
# manager goes with it; the session's other daemons stay.
bb_kill_x_server() {
    local server
    # The server runs under the `timeout` that bounds its life, started first.
    server=$(pgrep -P "${bb__pids[0]}" -x Xvfb 2>/dev/null)
    [[ -n $server ]] || bb_fail "cannot find the session's Xvfb under ${bb__pids[0]}"
    kill -KILL "$server" || bb_fail "cannot kill the X server"
    bb__poll 10 bb__gone "$server" || bb_fail "the X server did not end"
    wait "${bb__pids[0]}" 2>/dev/null
}

# bb_pause_sound_server / bb_resume_sound_server: stops the session's
# PulseAudio where it stands (SIGSTOP, as a server that hangs) and lets it
# run on (SIGCONT). A paused server is let run again when the session ends.
bb_pause_sound_server() {
    [[ -n $bb__pulse_pid ]] || bb_fail "no sound server of the session is running"
    bb__pulse_paused=$(pgrep -P "$bb__pulse_pid" -x pulseaudio 2>/dev/null)
    [[ -n $bb__pulse_paused ]] || bb_fail "cannot find the session's PulseAudio under $bb__pulse_pid"
    kill -STOP "$bb__pulse_paused" || bb_fail "cannot stop PulseAudio"
}
bb_resume_sound_server() {
    [[ -n $bb__pulse_paused ]] || return 0
    kill -CONT "$bb__pulse_paused" || bb_fail "cannot let PulseAudio run on"
    bb__pulse_paused=""
}

bb__on_exit() {
    local status=$?
    ((status != 0 && status != 77 && ${BB_KEEP_LOGS_ON_ERROR:-1})) && bb__failed=1
    bb_stop_session
    exit "$status"
}

bb_stop_session() {
    [[ -n $bb__dir ]] || return 0
    if [[ -n $bb__watchdog ]]; then
        kill -TERM "$bb__watchdog" 2>/dev/null
        bb__watchdog=""
    fi
    [[ -n $bb__pulse_paused ]] && kill -CONT "$bb__pulse_paused" 2>/dev/null
    bb__pulse_paused=""
    [[ -n $bb__prog_pid ]] && bb__stop_pid "$bb__prog_pid" 5
    [[ -n $bb__rec_pid ]] && bb__stop_pid "$bb__rec_pid" 5
    local i
    for ((i = ${#bb__pids[@]} - 1; i >= 0; i--)); do
        bb__stop_pid "${bb__pids[i]}" 5
    done
    bb__pids=()
    bb__prog_pid=""
    bb__rec_pid=""
    if ((bb__failed)); then
        local keep
        keep=$(bb_artifacts)
        cp "$bb__dir"/*.log "$keep"/ 2>/dev/null
        [[ -n $bb__rec_file && -f $bb__rec_file ]] && cp "$bb__rec_file" "$keep"/ 2>/dev/null
        bb_log "logs kept in $keep"
    fi
    rm -rf "$bb__dir"
    bb__dir=""
}

# Visible top-level windows of the program, one id a line.
bb__program_windows() {
    timeout 5 xdotool search --onlyvisible --pid "$bb__prog_pid" 2>/dev/null
}

bb_window_title() {
    LC_ALL=C.UTF-8 timeout 5 xprop -id "$1" _NET_WM_NAME 2>/dev/null |
        sed -n 's/^_NET_WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p'
}

# Fails when the program shows any window but its main one: a message box
# would wait for a click for ever, so say what it is and stop instead.
bb_assert_no_dialog() {
    local w title
    for w in $(bb__program_windows); do
        [[ $w == "$BB_WINDOW" ]] && continue
        title=$(bb_window_title "$w")
        bb_screenshot "$(bb_artifacts)/dialog.png" 2>/dev/null
        bb_fail "the program shows an unexpected window \"$title\" (screenshot: $(bb_artifacts)/dialog.png)"
    done
}

bb__find_main_window() {
    bb__gone "$bb__prog_pid" && return 0
    local w
    for w in $(bb__program_windows); do
        if [[ $(bb_window_title "$w") == "$BB_WINDOW_TITLE" ]]; then
            BB_WINDOW=$w
            return 0
        fi
    done
    return 1
}

# bb_launch_program BINARY [DATADIR [ARGS...]]: runs the program with ARGS
# in a fresh working directory holding a copy of DATADIR, without waiting
# for anything. Sets BB_WORKDIR, BB_PROGRAM_LOG and BB_PROGRAM_PID. Its
# standard error goes to BB_PROGRAM_LOG too, or where BB_PROGRAM_STDERR
# names (a file, a FIFO, or a descriptor of this shell by its number).
bb_launch_program() {
    local binary=$1 data=${2:-}
    shift $(($# < 2 ? $# : 2))
    [[ -x $binary ]] || bb_fail "no program at $binary"
    BB_WORKDIR=$(mktemp -d "$bb__dir/work/run.XXXXXX")
    if [[ -n $data ]]; then
        [[ -d $data ]] || bb_fail "no data directory $data"
        cp -R "$data"/. "$BB_WORKDIR"/
    fi
    BB_PROGRAM_LOG=$bb__dir/program.log
    BB_WINDOW=""
    if [[ ${BB_PROGRAM_STDERR:-} =~ ^[0-9]+$ ]]; then
        (cd "$BB_WORKDIR" && exec "$binary" "$@") >"$BB_PROGRAM_LOG" 2>&"$BB_PROGRAM_STDERR" &
    elif [[ -n ${BB_PROGRAM_STDERR:-} ]]; then
        (cd "$BB_WORKDIR" && exec "$binary" "$@") >"$BB_PROGRAM_LOG" 2>"$BB_PROGRAM_STDERR" &
    else
        (cd "$BB_WORKDIR" && exec "$binary" "$@") >"$BB_PROGRAM_LOG" 2>&1 &
    fi
    bb__prog_pid=$!
    BB_PROGRAM_PID=$bb__prog_pid
}

# bb_wait_window: waits for the launched program's main window and fails if
# the program ends or shows any other window instead. Sets BB_WINDOW.
bb_wait_window() {
    bb__poll 30 bb__find_main_window
    if bb__gone "$bb__prog_pid"; then
        wait "$bb__prog_pid"
        bb_fail "the program ended at start-up with status $?: $(tail -n 20 "$BB_PROGRAM_LOG")"
    fi
    if [[ -z $BB_WINDOW ]]; then
        bb_assert_no_dialog
        bb_fail "no window titled \"$BB_WINDOW_TITLE\" appeared within 30 s"
    fi
    # A message box shown during start-up may map a moment after the window.
    sleep 0.5
    bb_assert_no_dialog
    bb_log "program $bb__prog_pid runs in $BB_WORKDIR, window $BB_WINDOW"
}

# bb_start_program BINARY [DATADIR [ARGS...]]: runs the program with ARGS in
# a fresh working directory holding a copy of DATADIR and waits for its window. Sets
# BB_WINDOW (the window id), BB_WORKDIR and BB_PROGRAM_LOG.
bb_start_program() {
    bb_launch_program "$@"
    bb_wait_window
}

# bb_launch_watched PROGRAM DATA_DIR [ARGS...]: starts the program as
# bb_launch_program does and returns the moment the window manager lists its
# main window (not a message box), read from the client list as it changes:
# polling for the window would take the CPU the program starts with. Sets
# BB_EXEC_TIME (EPOCHREALTIME at the launch) and BB_LISTED_WINDOW (its id).
bb_launch_watched() {
    local spy spy_pid spy_fd before line id
    spy=$(bb_artifacts)/clients.fifo
    rm -f "$spy"
    mkfifo "$spy"
    stdbuf -oL xprop -spy -root _NET_CLIENT_LIST >"$spy" 2>/dev/null &
    spy_pid=$!
    exec {spy_fd}<"$spy"
    read -r -t 10 -u "$spy_fd" before || bb_fail "cannot watch the window manager's client list"
    BB_EXEC_TIME=$EPOCHREALTIME
    bb_launch_program "$@"
    BB_LISTED_WINDOW=""
    while [[ -z $BB_LISTED_WINDOW ]] && read -r -t 30 -u "$spy_fd" line; do
        for id in $(grep -o '0x[0-9a-f]*' <<<"$line"); do
            [[ $before == *"$id"* ]] && continue
            if [[ $(bb_window_title "$id") == "$BB_WINDOW_TITLE" ]]; then
                BB_LISTED_WINDOW=$id
                break
            fi
        done
    done
    kill "$spy_pid" 2>/dev/null
    exec {spy_fd}<&-
    bb__gone "$BB_PROGRAM_PID" && bb_fail "the program ended at start-up: $(tail -n 20 "$BB_PROGRAM_LOG")"
    [[ -n $BB_LISTED_WINDOW ]] || bb_fail "no window appeared within 30 s"
}

# bb_wait_dialog [SECONDS]: waits for the program to show a window that is
# not its main one (a message box) and sets BB_DIALOG to its id and
# BB_DIALOG_TITLE to its title.
bb_wait_dialog() {
    local seconds=${1:-30}
    BB_DIALOG=""
    bb__poll "$seconds" bb__find_dialog
    [[ -n $BB_DIALOG ]] || bb_fail "no message box appeared within ${seconds}s"
    BB_DIALOG_TITLE=$(bb_window_title "$BB_DIALOG")
}
bb__find_dialog() {
    bb__gone "$bb__prog_pid" && return 0
    local w
    for w in $(bb__program_windows); do
        [[ $w == "$BB_WINDOW" || $(bb_window_title "$w") == "$BB_WINDOW_TITLE" ]] && continue
        BB_DIALOG=$w
        return 0
    done
    return 1
}

# bb_spawn NAME COMMAND...: runs another program of the desktop (a panel, a
# window to hold the focus) until the session ends; sets BB_SPAWN_LOG to
# the file that gets its output.
bb_spawn() {
    bb__spawn "$@"
    BB_SPAWN_LOG=$bb__dir/$1.log
}

# bb_poll SECONDS COMMAND...: runs the command every 0.1 s until it succeeds;
# false when the time runs out first.
bb_poll() { bb__poll "$@"; }

# bb_data_dir SOURCE: makes a private copy of a data directory, to change
# for one test, and sets BB_DATA to its path.
bb_data_dir() {
    BB_DATA=$(mktemp -d "$bb__dir/work/data.XXXXXX") || bb_fail "cannot create a data directory"
    cp -R "$1"/. "$BB_DATA"/ || bb_fail "cannot copy the data in $1"
}

# bb_wait_exit [SECONDS]: waits for the program to end; sets BB_EXIT_STATUS.
# Fails at once if a dialog comes up instead, and when time runs out.
bb_wait_exit() {
    local seconds=${1:-10} end
    end=$(awk -v n="$(bb__now)" -v s="$seconds" 'BEGIN { printf "%.3f", n + s }')
    while ! bb__gone "$bb__prog_pid"; do
        bb__after "$(bb__now)" "$end" && bb_fail "the program is still running after ${seconds}s"
        bb_assert_no_dialog
        sleep 0.1
    done
    wait "$bb__prog_pid"
    BB_EXIT_STATUS=$?
    bb__prog_pid=""
}

bb_signal_program() {
    kill "-$1" "$bb__prog_pid" || bb_fail "cannot send $1 to the program"
}

# bb_move X Y: moves the pointer and waits until the server has it there.
# (xdotool's own --sync waits for a movement, so it hangs when the pointer
# is there already.)
bb_move() {
    timeout 5 xdotool mousemove "$1" "$2" || bb_fail "xdotool cannot move to $1,$2"
    bb__poll 5 bb__pointer_at "$1" "$2" ||
        bb_fail "the pointer does not get to $1,$2 (it is at $(bb_pointer))"
}
# bb_pointer: prints the pointer's position as "X Y".
bb_pointer() {
    timeout 5 xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([-0-9]*\) y:\([-0-9]*\) .*/\1 \2/p'
}
bb__pointer_at() { [[ $(bb_pointer) == "$1 $2" ]]; }

# bb_press X Y [HOLD_SECONDS]: holds the left mouse button down on a point.
# While recording, notes where in the recording it happened: BB_DOWN_AT just
# before the press, BB_HELD_UNTIL just before the release and BB_UP_AT just
# after it, so the key was surely held from BB_DOWN_AT to BB_HELD_UNTIL and
# surely let go by BB_UP_AT.
bb_press() {
    local x=$1 y=$2 hold=${3:-0.5}
    bb_move "$x" "$y"
    [[ -n $bb__rec_pid ]] && BB_DOWN_AT=$(bb_record_position)
    timeout 5 xdotool mousedown 1 || bb_fail "xdotool cannot press at $x,$y"
    sleep "$hold"
    [[ -n $bb__rec_pid ]] && BB_HELD_UNTIL=$(bb_record_position)
    timeout 5 xdotool mouseup 1 || bb_fail "xdotool cannot release at $x,$y"
    [[ -n $bb__rec_pid ]] && BB_UP_AT=$(bb_record_position)
    return 0
}

bb_click() { bb_press "$1" "$2" 0.05; }

bb_screenshot() {
    bb_require_tools import
    timeout 20 import -window root "$1" || bb_fail "cannot take a screenshot"
}

# bb_pixel FILE X Y: prints "R G B" (0..255) of one pixel of a picture.
bb_pixel() {
    timeout 20 convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
        sed -n 's/^0,0: *(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p' |
        awk '{ printf "%d %d %d\n", $1, $2, $3 }'
}

# bb_probe_mismatches FILE PX PY WIDTH TOLERANCE PROBE...: one line for each
# probe ("name xexpr yexpr r g b"; PX, PY and W in the expressions stand for
# the panel's corner and the screen's width) whose pixel in the screenshot is
# further than TOLERANCE from its colour.
bb_probe_mismatches() {
    local shot=$1 px=$2 py=$3 width=$4 tolerance=$5 row name xexpr yexpr r g b x y got_r got_g got_b
    shift 5
    for row in "$@"; do
        read -r name xexpr yexpr r g b <<<"$row"
        x=${xexpr//PX/$px}
        x=$((${x//W/$width}))
        y=$((${yexpr//PY/$py}))
        read -r got_r got_g got_b <<<"$(bb_pixel "$shot" "$x" "$y")"
        if ! awk -v a="$r $g $b" -v b="$got_r $got_g $got_b" -v t="$tolerance" 'BEGIN {
                split(a, e); split(b, g)
                for (i = 1; i <= 3; i++) { d = e[i] - g[i]; if (g[i] == "" || d > t || -d > t) exit 1 }
            }'; then
            echo "$name at ($x,$y) is ($got_r,$got_g,$got_b), want ($r,$g,$b)"
        fi
    done
}

# bb_dark_share FILE AREA: the share of the pixels of AREA (WxH+X+Y) of a
# picture that are dark, as text is, from 0 to 1.
bb_dark_share() {
    timeout 20 convert "$1" -crop "$2" +repage -colorspace gray -fx 'u<0.3?1:0' -format '%[fx:mean]' info:
}

# bb_wait_dark FILE AREA SHARE [SECONDS]: takes screenshots into FILE until
# more than SHARE of AREA is dark (text has come), for SECONDS at most
# (default 10); sets BB_DARK to the last share seen. False if it never was.
bb_wait_dark() {
    BB_DARK=0
    bb__poll "${4:-10}" bb__dark_above "$1" "$2" "$3"
}
bb__dark_above() {
    bb_screenshot "$1"
    BB_DARK=$(bb_dark_share "$1" "$2")
    bb__after "$BB_DARK" "$3"
}

# bb_record_start FILE: records the null sink's monitor, mono 16-bit at
# 48 kHz. Returns once samples are flowing, so positions from
# bb_record_position line up with what happens afterwards.
bb_record_start() {
    bb__rec_file=$1
    rm -f "$bb__rec_file"
    # Short fragments: the file grows steadily, so its length tells how far
    # the recording has got. BB_RECORD_FRAGMENT_MS makes them shorter still
    # for a benchmark that times a few milliseconds.
    timeout --foreground -k 5 "$BB_LIFETIME" \
        parec -d bbsink.monitor --latency-msec="${BB_RECORD_FRAGMENT_MS:-20}" --file-format=wav --format=s16le \
        --rate="$BB_RATE" --channels=1 "$bb__rec_file" >"$bb__dir/parec.log" 2>&1 &
    bb__rec_pid=$!
    bb__poll 10 bb__recording || bb_fail "the recorder writes nothing: $(tail -n 5 "$bb__dir/parec.log")"
}
bb__recording() { [[ -f $bb__rec_file ]] && (($(stat -c %s "$bb__rec_file") > 44 + BB_RATE / 10)); }

# Seconds of sound recorded so far: a time stamp inside the recording.
bb_record_position() {
    awk -v b="$(stat -c %s "$bb__rec_file")" -v r="$BB_RATE" 'BEGIN { printf "%.3f\n", (b - 44) / (2 * r) }'
}

# bb_record_until POSITION: waits until the recording has got to POSITION
# seconds (bb_record_position), so a stretch can be measured whole.
bb_record_until() {
    bb__poll "${2:-60}" bb__recorded_past "$1" ||
        bb_fail "the recording did not get to ${1}s (it is at $(bb_record_position)s)"
}
bb__recorded_past() { bb__after "$(bb_record_position)" "$1"; }

# Stops the recorder with SIGINT, which lets it finish the WAV header.
bb_record_stop() {
    [[ -n $bb__rec_pid ]] || return 0
    kill -INT "$bb__rec_pid" 2>/dev/null
    bb__poll 10 bb__gone "$bb__rec_pid" || bb_fail "the recorder did not stop"
    wait "$bb__rec_pid"
    bb__rec_pid=""
}

# bb_probe FILE FROM LEN: measures a stretch of a recording; sets BB_RMS,
# BB_PEAK, BB_HZ, BB_SECONDS and BB_ONSET (where in the recording the
# stretch first becomes audible, -1 if never), and BB_PROBE to the whole
# measurement.
bb_probe() {
    local line
    line=$(timeout 30 "$BB_WAVPROBE" "$1" "$2" "$3") || bb_fail "wavprobe failed on $1"
    BB_PROBE=$line
    BB_RMS=$(sed -n 's/.*rms=\([^ ]*\).*/\1/p' <<<"$line")
    BB_PEAK=$(sed -n 's/.*peak=\([^ ]*\).*/\1/p' <<<"$line")
    BB_HZ=$(sed -n 's/.*hz=\([^ ]*\).*/\1/p' <<<"$line")
    BB_SECONDS=$(sed -n 's/.*seconds=\([^ ]*\).*/\1/p' <<<"$line")
    BB_ONSET=$(sed -n 's/.*onset=\([^ ]*\).*/\1/p' <<<"$line")
}

# bb_settled DOWN HELD: sets BB_FROM and BB_LEN to the second half of a
# key's held stretch (recording positions), where even a low piano note has
# settled and its pitch can be read.
bb_settled() {
    BB_FROM=$(awk -v d="$1" -v h="$2" 'BEGIN { print (d + h) / 2 }')
    BB_LEN=$(awk -v f="$BB_FROM" -v h="$2" 'BEGIN { print h - f }')
}

# bb_check DESCRIPTION AWK-CONDITION: fails with DESCRIPTION unless the
# condition (over the shell's numbers, already substituted) holds.
bb_check() {
    awk "BEGIN { exit !($2) }" || bb_fail "$1"
}

# bb_gaps FILE FROM LEN: finds drop-outs: at least 2 ms of exact digital
# silence that cut into a sound (the millisecond before was louder than 64
# steps of 16 bits), which a starved audio stream leaves behind and a note
# fading out never does. Sets BB_GAPS (how many) and BB_GAP_SECONDS (their
# total length).
bb_gaps() {
    bb_require_tools sox od
    local line
    line=$(timeout 30 sox "$1" -t s16 -c 1 - trim "$2" "$3" 2>/dev/null | od -An -v -td2 -w2 |
        awk -v min=$((BB_RATE / 500)) -v rate="$BB_RATE" '
            function close_run() { if (run >= min && before > 64) { n++; total += run } run = 0 }
            {
                v = $1 < 0 ? -$1 : $1
                if (v == 0) { if (run++ == 0) before = level }
                else close_run()
                level = v > level * 0.98 ? v : level * 0.98
            }
            END { close_run(); printf "%d %.3f\n", n, total / rate }') ||
        bb_fail "cannot read $1 for drop-outs"
    read -r BB_GAPS BB_GAP_SECONDS <<<"$line"
}

# bb_key_sounds NAME X Y HZ: holds the key at X,Y for a second and a half
# while recording, and fails unless it was heard at HZ (within 2%): the
# window answers and the sound plays. The recording is NAME.wav among the
# artifacts.
bb_key_sounds() {
    local name=$1 x=$2 y=$3 hz=$4 recording from len
    recording=$(bb_artifacts)/$name.wav
    bb_record_start "$recording"
    sleep 0.3
    bb_press "$x" "$y" 1.5
    bb_record_until "$(awk -v u="$BB_UP_AT" 'BEGIN { print u + 0.2 }')"
    bb_record_stop
    from=$(awk -v d="$BB_DOWN_AT" 'BEGIN { print d + 0.2 }')
    len=$(awk -v f="$from" -v h="$BB_HELD_UNTIL" 'BEGIN { print h - f }')
    bb_probe "$recording" "$from" "$len"
    bb_log "$name: the key held: $BB_PROBE"
    bb_check "$name: the key is not heard (rms $BB_RMS)" "$BB_RMS > 0.001"
    bb_settled "$BB_DOWN_AT" "$BB_HELD_UNTIL"
    bb_probe "$recording" "$BB_FROM" "$BB_LEN"
    bb_check "$name: the key sounds at $BB_HZ Hz, want $hz Hz" "$BB_HZ > $hz * 0.98 && $BB_HZ < $hz * 1.02"
}
