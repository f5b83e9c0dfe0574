#!/bin/bash
# with-desktop.sh CMD [ARG...]: runs CMD inside a private desktop (Xvfb,
# openbox, PulseAudio with a null sink) and returns CMD's exit status. Handy
# to run the program by hand without a screen, e.g. to take screenshots:
#   scripts/with-desktop.sh bash -c 'cd build/demo && ../app/zvonkushka & sleep 3; import -window root /tmp/shot.png'
# BB_SIZE sets the screen size (default 1024x768); BB_DEADLINE a time limit
# in seconds (default none). The session's DISPLAY and PULSE_SERVER are
# exported to CMD; HOME points into the session's temporary directory.
if (($# == 0)); then
    echo "usage: $0 CMD [ARG...]" >&2
    exit 2
fi
BB_DEADLINE=${BB_DEADLINE:-0}
# CMD's own failure is not the session's: keep no logs for it.
# shellcheck disable=SC2034
BB_KEEP_LOGS_ON_ERROR=0
source "$(dirname "$(readlink -f "$0")")/../tests/blackbox/lib.sh"
bb_start_session "${BB_SIZE:-1024x768}"
"$@"
