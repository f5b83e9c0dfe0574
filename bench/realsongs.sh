#!/bin/bash
# bench/realsongs.sh BUILD_DIR [CACHE]: how well the lessons find the tune
# of real MIDI files a teacher might bring (game music, arranger demos,
# lesson songs, karaoke files), and whether every step can be played.
# The files come from Debian's packages, fetched with apt-get download into
# CACHE (by default ~/.cache/zvonkushka-bench/realsongs), outside the
# project: they are other people's work, read here and never kept in the
# repository. realsongs.tsv beside this script says where each file's tune
# is; tune_bench prints the agreement with it.
set -eu
here=$(dirname "$(readlink -f "$0")")
build=$(readlink -f "${1:?usage: realsongs.sh BUILD_DIR [CACHE]}")
cache=${2:-${XDG_CACHE_HOME:-$HOME/.cache}/zvonkushka-bench/realsongs}
bench=$build/bench/tune_bench
[[ -x $bench ]] || { echo "realsongs.sh: $bench is not built (build with -DZV_BENCH=ON)" >&2; exit 1; }

packages=(openttd-openmsx freedink-data planetblupi-music-midi pianobooster simutrans-data mma
          pinball-table-hurd-data solfege kobodeluxe-data pangzero liquidwar-data)
mkdir -p "$cache/debs" "$cache/files"
for p in "${packages[@]}"; do
    if [[ ! -d $cache/files/$p ]]; then
        # As root apt warns that it downloads without its sandbox user; that is all.
        if ! (cd "$cache/debs" && apt-get download -qq "$p" >/dev/null 2> >(grep -v 'unsandboxed' >&2)); then
            echo "realsongs.sh: cannot download $p (is 'apt-get update' needed?)" >&2
            exit 1
        fi
        mkdir -p "$cache/files/$p.tmp"
        dpkg-deb -x "$cache"/debs/"${p}"_*.deb "$cache/files/$p.tmp"
        mv "$cache/files/$p.tmp" "$cache/files/$p"
    fi
done

mapfile -t all < <(find "$cache/files" -type f \( -iname '*.mid' -o -iname '*.midi' -o -iname '*.kar' \) | sort)
echo "real MIDI files: ${#all[@]} from ${#packages[@]} packages, in $cache"
"$bench" "$here/realsongs.tsv" "$cache/files" "${all[@]}"
