#!/bin/bash
# The help panel as seen: the "?" button opens it over the main panel with
# the text of help.tx, its own "X" button closes it again; without help.tx
# the panel holds only a short note instead.
# usage: help.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3

# Screen points (1024x768). The panel lies at 96,48 (449x305), its text box
# at 104,80 (433x265), its "X" button at 520,56.
help_x=998 help_y=10
close_x=528 close_y=64
# Probe points inside the text box, right of where the text's lines end:
# one over the backdrop, one over the main panel's song buttons.
probes=("500 120" "500 290")
white="255 255 255"
# The text area checked, inside the text box, clear of its frame and
# scroll bar.
area=405x255+110+85
white_min=0.6       # measured 0.87 with the panel shown, 0.02 without
text_dark_min=0.02  # dark pixels of the demo text: measured 0.055
text_ratio=3        # the demo text darkens several times more than the note

# A fraction of the area's pixels: white ones or dark (text) ones.
white_share() {
    timeout 20 convert "$1" -crop "$area" +repage -fx "(r>=0.98&&g>=0.98&&b>=0.98)?1:0" -format '%[fx:mean]' info:
}
dark_share() { bb_dark_share "$1" "$area"; }
failures=()
check() { awk "BEGIN { exit !($2) }" || failures+=("$1"); }

# Takes screenshots until every probe point shows (want=1) or does not show
# (want=0) white; SHOT keeps the last one.
shot=""
probes_white() {
    local p x y
    bb_screenshot "$shot"
    for p in "${probes[@]}"; do
        read -r x y <<<"$p"
        [[ $(bb_pixel "$shot" "$x" "$y") == "$white" ]] || return 1
    done
}
probes_not_white() { ! probes_white; }
wait_probes() {
    local want=$1
    if ((want)); then bb_poll 10 probes_white; else bb_poll 10 probes_not_white; fi
}

# run NAME DATADIR: opens and closes the panel; sets text_dark.
run() {
    local name=$1 data=$2 share
    bb_start_program "$program" "$data"
    sleep 1
    shot=$(bb_artifacts)/$name-before.png
    wait_probes 0 || failures+=("$name: the help panel shows before \"?\" is clicked (see $shot)")
    bb_click "$help_x" "$help_y"
    shot=$(bb_artifacts)/$name-open.png
    if wait_probes 1; then
        share=$(white_share "$shot")
        text_dark=$(dark_share "$shot")
        bb_log "$name: help panel open ($shot): white $share, text $text_dark"
        check "$name: the help text box is only $share white (see $shot), want above $white_min" "$share > $white_min"
    else
        failures+=("$name: no white text box after \"?\" was clicked (see $shot)")
        text_dark=0
    fi
    bb_click "$close_x" "$close_y"
    shot=$(bb_artifacts)/$name-closed.png
    if wait_probes 0; then
        share=$(white_share "$shot")
        bb_log "$name: help panel closed ($shot): white $share"
        check "$name: the help panel's area is still $share white after its \"X\" (see $shot), want below $white_min" \
            "$share < $white_min"
    else
        failures+=("$name: the help panel stays after its \"X\" was clicked (see $shot)")
    fi
    bb_assert_no_dialog
    bb_signal_program TERM
    bb_wait_exit 10
}

bb_start_session 1024x768
run demo "$demo"
demo_dark=$text_dark
bb_data_dir "$demo"
rm -f "$BB_DATA/help.tx"
run no-help-file "$BB_DATA"
note_dark=$text_dark
check "the help text is hardly there: $demo_dark of the text box is dark, want above $text_dark_min" \
    "$demo_dark > $text_dark_min"
check "the help text is no more than the note for a missing help.tx: $demo_dark against $note_dark dark" \
    "$demo_dark > $note_dark * $text_ratio"

((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
