#!/bin/sh
# listen.sh SONGRENDER SOUNDFONT DEMO_DIR OUT_DIR
# Renders every demo song to a WAV file (kept in OUT_DIR to be listened to)
# and checks with sox that each is music of the expected length and level.
set -eu
render=$1 soundfont=$2 demo=$3 out=$4
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 77; }
mkdir -p "$out"
status=0
for n in 1 2 3 4 5 6; do
    wav="$out/$n.wav"
    "$render" "$soundfont" "$demo/$n.mid" "$wav"
    stats=$(sox "$wav" -n stats 2>&1)
    length=$(printf '%s\n' "$stats" | awk '/^Length s/ {print $3}')
    rms=$(printf '%s\n' "$stats" | awk '/^RMS lev dB/ {print $4}')
    peak=$(printf '%s\n' "$stats" | awk '/^Pk lev dB/ {print $4}')
    echo "$n.wav: length ${length} s, RMS ${rms} dB, peak ${peak} dB"
    # 20..60 s of song plus the ring-out; loud enough to hear, never clipped.
    if ! awk -v l="$length" -v r="$rms" -v p="$peak" 'BEGIN { exit !(l >= 20 && l <= 62 && r > -35 && r < -10 && p < -1) }'; then
        echo "$n.wav: out of range" >&2
        status=1
    fi
done
exit $status
