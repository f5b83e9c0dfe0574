#!/bin/bash
# The main window as the window manager sees it: titled, borderless, covering
# the whole screen, and staying above another window even when that one is
# activated.
# usage: window.sh PROGRAM WAVPROBE DEMO_DIR
source "$(dirname "$0")/lib.sh"
program=$1 demo=$3
bb_require_tools xwininfo xmessage

failures=()
expect() { [[ $2 == "$3" ]] || failures+=("$1 is \"$2\", want \"$3\""); }

bb_start_session 1024x768
bb_start_program "$program" "$demo"

expect "the title" "$(bb_window_title "$BB_WINDOW")" "$BB_WINDOW_TITLE"
# The window manager may place the window a moment after it is shown.
covers_screen() {
    geometry=$(timeout 5 xwininfo -id "$BB_WINDOW" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
    [[ $geometry == "1024x768+0+0" ]]
}
bb_poll 5 covers_screen || true
expect "the window's geometry" "$geometry" "1024x768+0+0"
# The window manager reports the frame it draws around a window; a window
# without a border gets none.
frame=$(timeout 5 xprop -id "$BB_WINDOW" _NET_FRAME_EXTENTS | sed -n 's/.* = //p')
expect "the frame around the window (left, right, top, bottom)" "$frame" "0, 0, 0, 0"

# The icon reaches the window manager in every size drawn, for docks and
# switchers on scaled desktops; the two largest come a moment after start.
icon_sizes() {
    timeout 5 xprop -len 1000000 -id "$BB_WINDOW" _NET_WM_ICON 2>/dev/null |
        sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | sort -n | tr '\n' ' '
}
all_icon_sizes="16x16 32x32 48x48 64x64 128x128 256x256 "
has_all_icon_sizes() { [[ $(icon_sizes) == "$all_icon_sizes" ]]; }
bb_poll 5 has_all_icon_sizes || true
expect "the icon sizes the window manager has" "$(icon_sizes)" "$all_icon_sizes"

# Another program's window comes up and is made the active one; ours must
# still be the topmost in the window manager's stacking order.
timeout --foreground 60 xmessage -name bbother -geometry 300x100+100+100 "another program" \
    >/dev/null 2>&1 &
other_pid=$!
other=""
for _ in $(seq 50); do
    other=$(timeout 5 xdotool search --onlyvisible --classname bbother 2>/dev/null | head -n 1)
    [[ -n $other ]] && break
    sleep 0.2
done
[[ -n $other ]] || bb_fail "the other window did not appear"
timeout 10 xdotool windowactivate --sync "$other" >/dev/null 2>&1 ||
    bb_log "note: the other window could not be activated"
sleep 0.5
top=$(timeout 5 xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n' | tail -n 1)
expect "the topmost window" "$((top))" "$BB_WINDOW"
kill "$other_pid" 2>/dev/null

bb_assert_no_dialog
((${#failures[@]} == 0)) || bb_fail "$(printf '%s; ' "${failures[@]}")"
bb_log "PASS"
