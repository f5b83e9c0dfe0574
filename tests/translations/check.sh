#!/bin/bash
# Fails when a text the program marks for translation has no finished
# translation: a .ts file that lupdate would change (a text added, changed
# or removed in the sources since it was updated), or an entry in it that
# is unfinished, empty or left over.
# usage: check.sh LUPDATE SOURCE_ROOT "SOURCE_DIRS" "LUPDATE_OPTIONS" TS_FILE...
set -uo pipefail
lupdate=$1 root=$2 dirs=$3 options=$4
shift 4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/translations.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

failures=0
for ts in "$@"; do
    name=$(basename "$ts")
    cp "$ts" "$scratch/$name"
    # shellcheck disable=SC2086 # the lists are word lists
    (cd "$root" && "$lupdate" $dirs $options -ts "$scratch/$name") >"$scratch/$name.log" 2>&1 || {
        echo "FAIL $name: lupdate failed:"; cat "$scratch/$name.log"; failures=$((failures + 1)); continue; }
    if ! cmp -s "$ts" "$scratch/$name"; then
        echo "FAIL $name is out of date with the sources; run: cmake --build build --target update_translations,"
        echo "     then translate what it marks unfinished. lupdate would change:"
        diff -u "$ts" "$scratch/$name" | sed -n '3,60p'
        failures=$((failures + 1))
    fi
    # One <message> a line, so that each bad entry is reported with its source.
    untranslated=$(tr '\n' ' ' <"$ts" | sed 's|</message>|&\n|g' |
        grep -E '<translation type="(unfinished|vanished|obsolete)"|<translation/>|<translation></translation>' |
        sed -E 's|.*<source>(.*)</source>.*|\1|')
    if [[ -n $untranslated ]]; then
        echo "FAIL $name has texts without a finished translation:"
        printf '  %s\n' "$untranslated"
        failures=$((failures + 1))
    fi
    count=$(grep -c '<message>' "$ts")
    ((count > 0)) || { echo "FAIL $name holds no texts"; failures=$((failures + 1)); }
    ((failures > 0)) || echo "ok   $name: $count texts translated, current with the sources"
done
exit $((failures > 0))
