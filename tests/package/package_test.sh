#!/bin/bash
# The Debian package as an administrator gets it: its control data, the
# files it installs and their modes, the menu entry, AppStream data, icons
# and manual page checked with the desktop's and Debian's own validators;
# its debug symbols; the same package built again at another path, byte for
# byte; and then the installed program itself, unpacked into a temporary
# root: its command line, and a key played from the installed demo folder
# (debian/tests/installed, the package's own autopkgtest).
# usage: package_test.sh DEB VERSION WAVPROBE [REBUILT_DIST]
# REBUILT_DIST is the folder of the same sources' packages built elsewhere.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$1 version=$2 wavprobe=$3 rebuilt=${4:-}
id=io.github.zvonkushka.zvonkushka
arch=$(dpkg --print-architecture)
dbgsym=$(dirname "$deb")/zvonkushka-dbgsym_${version}_$arch.deb

failures=0
log() { printf '[package] %s\n' "$*" >&2; }
fail() { log "FAIL: $*"; failures=$((failures + 1)); }
ok() { log "ok   $*"; }
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { log "FAIL: $tool is not installed (scripts/install-deps.sh test)"; exit 1; }
    done
}
need dpkg-deb dpkg lintian desktop-file-validate appstreamcli file man readelf strings cmp
[[ -f $deb ]] || { log "FAIL: no package at $deb"; exit 1; }
[[ $(basename "$deb") == "zvonkushka_${version}_$arch.deb" ]] ||
    fail "the file is named $(basename "$deb")"

# ---- the same sources, the same bytes ----
# Every file of both packages carries one time (the sources'), so that a
# rebuild cannot differ by when it ran.
for package in "$deb" "$dbgsym"; do
    [[ -f $package ]] || { fail "no package at $package"; continue; }
    times=$(dpkg-deb --fsys-tarfile "$package" | tar -tv --full-time | awk '{ print $4, $5 }' | sort -u)
    if (($(wc -l <<<"$times") == 1)); then
        ok "every file of $(basename "$package") carries one time, $times"
    else
        fail "the files of $(basename "$package") carry $(wc -l <<<"$times") different times: $(head -n 3 <<<"$times" | tr '\n' ' ')"
    fi
done
if [[ -n $rebuilt ]]; then
    for package in "$deb" "$dbgsym"; do
        again=$rebuilt/$(basename "$package")
        if cmp -s "$package" "$again"; then
            ok "$(basename "$package") built again at another path is the same, byte for byte"
        else
            fail "$(basename "$package") built again at another path differs: $(cmp "$package" "$again" 2>&1)"
        fi
    done
fi

# ---- the debug symbols ----
# The dbgsym package holds the symbols of each program, found by its build ID.
if [[ -f $dbgsym ]]; then
    dbg_root=$(mktemp -d "${TMPDIR:-/tmp}/package-dbgsym.XXXXXX") || exit 1
    dpkg-deb -x "$deb" "$dbg_root/package" && dpkg-deb -x "$dbgsym" "$dbg_root/dbgsym"
    [[ $(dpkg-deb -f "$dbgsym" Depends) == "zvonkushka (= $version)" ]] ||
        fail "the debug symbols depend on \"$(dpkg-deb -f "$dbgsym" Depends)\", not zvonkushka (= $version)"
    for binary in usr/bin/zvonkushka usr/libexec/zvonkushka/kiosk-exit-key; do
        build_id=$(readelf -n "$dbg_root/package/$binary" 2>/dev/null | sed -n 's/^ *Build ID: //p')
        debug=$dbg_root/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
        if [[ -n $build_id && -f $debug ]] && readelf -S "$debug" | grep -q '\.debug_info'; then
            ok "debug symbols of /$binary (build ID $build_id)"
        else
            fail "no debug symbols of /$binary (build ID \"$build_id\")"
        fi
    done
    # The build's own paths are mapped away ("."), so no file names the
    # folder the package was built in.
    built_in=$(strings -a "$dbg_root"/dbgsym/usr/lib/debug/.build-id/*/*.debug | grep -o '/[^ ]*/source/obj-' | sort -u | head -n 3)
    [[ -z $built_in ]] || fail "the debug symbols name the folder they were built in: $built_in"
    rm -rf "$dbg_root"
fi

# ---- control data ----
field() { dpkg-deb -f "$deb" "$1"; }
# field  expected (an extended regular expression over the whole value)
control=(
    "Package        ^zvonkushka$"
    "Version        ^${version//./\\.}$"
    "Architecture   ^$(dpkg --print-architecture)$"
    "Section        ^education$"
    "Priority       ^optional$"
    "Maintainer     ^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$"
    "Description    ^[a-z].{10,79}$"
)
for row in "${control[@]}"; do
    read -r name pattern <<<"$row"
    value=$(field "$name" | head -n 1)
    if [[ $value =~ $pattern ]]; then ok "$name: $value"; else fail "$name is \"$value\", want /$pattern/"; fi
done
[[ $(field Description | wc -l) -ge 3 ]] || fail "the description has no long text"
depends=$(field Depends)
# The two files the program opens by name, and what dpkg-shlibdeps must have
# found: the libraries, and the one Qt release whose private high-DPI scaling
# (the zoom that follows the screen) it was built against.
for dep in fluid-soundfont-gm fonts-dejavu-core 'qt6-base-abi (= 6.' 'libc6 ' 'libfluidsynth3 ' 'libqt6widgets6 ' 'libpulse0 ' 'libxtst6'; do
    [[ ", $depends," == *", $dep"* ]] || fail "Depends lacks ${dep% }: $depends"
done
# Any General MIDI SoundFont will do: Debian's small one provides what the
# alternative names, so it alone satisfies the dependency.
[[ ", $depends," == *", fluid-soundfont-gm | sf2-soundfont-gm,"* ]] ||
    fail "Depends does not take any General MIDI SoundFont: $depends"
if provides=$(apt-cache show timgm6mb-soundfont 2>/dev/null | sed -n 's/^Provides: //p' | head -n 1) && [[ -n $provides ]]; then
    [[ ", $provides," == *", sf2-soundfont-gm,"* ]] || fail "timgm6mb-soundfont does not provide sf2-soundfont-gm: $provides"
fi
[[ ", $(field Recommends)," == *", x11-xserver-utils,"* ]] || fail "Recommends lacks x11-xserver-utils: $(field Recommends)"
ok "Depends: $depends"

# ---- the files, their modes and owners ----
expected=$(
    cat <<EOF
-rwxr-xr-x ./usr/bin/zvonkushka
-rw-r--r-- ./usr/share/applications/$id.desktop
-rw-r--r-- ./usr/share/doc/zvonkushka/changelog.gz
-rw-r--r-- ./usr/share/doc/zvonkushka/copyright
-rw-r--r-- ./usr/share/doc/zvonkushka/examples/gdm-autologin.conf
-rw-r--r-- ./usr/share/doc/zvonkushka/examples/kiosk.conf
-rw-r--r-- ./usr/share/doc/zvonkushka/examples/kiosk.txt
-rw-r--r-- ./usr/share/doc/zvonkushka/examples/lightdm-autologin.conf
-rw-r--r-- ./usr/share/doc/zvonkushka/examples/sddm-autologin.conf
-rw-r--r-- ./usr/share/doc/zvonkushka/examples/zvonkushka-kiosk.desktop
-rwxr-xr-x ./usr/libexec/zvonkushka/kiosk-exit-key
-rwxr-xr-x ./usr/libexec/zvonkushka/kiosk-session
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/$id.png
-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/$id.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/$id.png
-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/$id.png
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/$id.png
-rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/$id.png
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/$id.svg
-rw-r--r-- ./usr/share/man/man1/zvonkushka.1.gz
-rw-r--r-- ./usr/share/man/ru/man1/zvonkushka.1.gz
-rw-r--r-- ./usr/share/metainfo/$id.metainfo.xml
-rw-r--r-- ./usr/share/wayland-sessions/zvonkushka-cage.desktop
-rw-r--r-- ./usr/share/xsessions/zvonkushka-kiosk.desktop
-rw-r--r-- ./usr/share/zvonkushka/demo/1.mid
-rw-r--r-- ./usr/share/zvonkushka/demo/2.mid
-rw-r--r-- ./usr/share/zvonkushka/demo/3.mid
-rw-r--r-- ./usr/share/zvonkushka/demo/4.mid
-rw-r--r-- ./usr/share/zvonkushka/demo/5.mid
-rw-r--r-- ./usr/share/zvonkushka/demo/6.mid
-rw-r--r-- ./usr/share/zvonkushka/demo/fon.bmp
-rw-r--r-- ./usr/share/zvonkushka/demo/help.tx
-rw-r--r-- ./usr/share/zvonkushka/demo/instr.ini
EOF
)
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing" | LC_ALL=C sort)
if [[ $files == "$(LC_ALL=C sort <<<"$expected")" ]]; then
    ok "the package holds the $(wc -l <<<"$files") expected files with their modes"
else
    fail "the file list differs (< expected, > in the package):"
    diff <(LC_ALL=C sort <<<"$expected") <(cat <<<"$files") >&2
fi
owners=$(awk '{ print $2 }' <<<"$listing" | sort -u)
if [[ $owners == root/root ]]; then ok "every entry belongs to root/root"; else fail "owners: $owners"; fi
bad_dirs=$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' <<<"$listing")
[[ -z $bad_dirs ]] || fail "directories with unusual modes: $bad_dirs"

# ---- Debian's rules ----
lint=$(lintian --info "$deb" "$dbgsym" 2>&1)
lint_status=$?
# 1 means it found errors; above that lintian itself failed.
((lint_status <= 1)) || fail "lintian did not run (status $lint_status): $(tail -n 3 <<<"$lint")"
lint=$(grep -E '^[EWI]: ' <<<"$lint")
errors=$(grep -c '^E: ' <<<"$lint")
if ((errors == 0 && lint_status == 0)); then
    ok "lintian: no errors"
else
    fail "lintian reports $errors error(s)"
fi
[[ -n $lint ]] && printf '%s\n' "$lint" >&2

# ---- unpacked: metadata files ----
root=$(mktemp -d "${TMPDIR:-/tmp}/package-root.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
# Other users must reach the program too: command_line.sh runs one case as
# the user nobody.
chmod 755 "$root"
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb cannot unpack the package"; exit 1; }
share=$root/usr/share

desktop=$share/applications/$id.desktop
session=$share/xsessions/zvonkushka-kiosk.desktop
cage_session=$share/wayland-sessions/zvonkushka-cage.desktop
for entry in "$desktop" "$share/doc/zvonkushka/examples/zvonkushka-kiosk.desktop" "$session" "$cage_session"; do
    if out=$(desktop-file-validate "$entry" 2>&1) && [[ -z $out ]]; then
        ok "desktop-file-validate $(basename "$entry")"
    else
        fail "desktop-file-validate $(basename "$entry"): $out"
    fi
done
# key=value lines the menu entry must hold
entry_lines=(
    "Type=Application" "Name=Zvonkushka" "Name[ru]=Звонкушка" "Exec=zvonkushka"
    "Path=/usr/share/zvonkushka/demo" "Icon=$id" "Categories=Education;Music;" "Terminal=false"
)
for line in "${entry_lines[@]}"; do
    grep -qxF -- "$line" "$desktop" || fail "the menu entry lacks the line $line"
done
# Each text of the menu entry in English and in Russian.
for key in Name GenericName Comment Keywords; do
    if ! grep -q "^$key=." "$desktop" || ! grep -q "^$key\[ru\]=." "$desktop"; then
        fail "the menu entry lacks a $key in English and Russian"
    fi
done
grep -qE '^Exec=zvonkushka --data /' "$share/doc/zvonkushka/examples/zvonkushka-kiosk.desktop" ||
    fail "the autostart example does not start the piano with --data"

# The kiosk session a display manager offers: it runs the installed
# launcher, which starts the installed program.
grep -qxF "Exec=/usr/libexec/zvonkushka/kiosk-session" "$session" ||
    fail "the kiosk session does not run /usr/libexec/zvonkushka/kiosk-session"
grep -qxF "Exec=cage -- /usr/libexec/zvonkushka/kiosk-session" "$cage_session" ||
    fail "the cage session does not run the kiosk launcher under cage"
for line in "program=\${ZVONKUSHKA_PROGRAM:-/usr/bin/zvonkushka}" \
    "exit_key=\${ZVONKUSHKA_EXIT_KEY:-/usr/libexec/zvonkushka/kiosk-exit-key}" "demo=/usr/share/zvonkushka/demo"; do
    grep -qxF -- "$line" "$root/usr/libexec/zvonkushka/kiosk-session" || fail "the kiosk launcher lacks the line $line"
done
bash -n "$root/usr/libexec/zvonkushka/kiosk-session" || fail "the kiosk launcher is not a valid bash script"

metainfo=$share/metainfo/$id.metainfo.xml
if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    ok "appstreamcli validate --no-net"
else
    fail "appstreamcli validate --no-net: $out"
fi
metainfo_lines=(
    "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>"
    "<content_rating type=\"oars-1.1\"/>" "<release version=\"$version\""
    "<summary xml:lang=\"ru\">" "<p xml:lang=\"ru\">" "<project_license>" "<metadata_license>"
    "<control>touch</control>"
    "<lang>ru</lang>" "<lang>en</lang>"
)
for line in "${metainfo_lines[@]}"; do
    grep -qF -- "$line" "$metainfo" || fail "the AppStream file lacks $line"
done
# Every paragraph of the description in both languages.
paragraphs_en=$(grep -c '<p>' "$metainfo") paragraphs_ru=$(grep -c '<p xml:lang="ru">' "$metainfo")
((paragraphs_en > 0 && paragraphs_en == paragraphs_ru)) ||
    fail "the AppStream description has $paragraphs_en paragraph(s) in English and $paragraphs_ru in Russian"

# Each icon is a picture of its own size (drawn at it, which the art tests check).
for size in 16 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x$size/apps/$id.png
    desc=$(file -b "$icon")
    [[ $desc == "PNG image data, $size x $size,"* ]] || fail "the $size px icon is: $desc"
done
[[ $(file -b "$share/icons/hicolor/scalable/apps/$id.svg") == SVG* ]] || fail "the scalable icon is not an SVG file"
ok "icons: PNG at 16 to 256 px and an SVG"

man=$share/man/man1/zvonkushka.1.gz
# Compressed without a time stamp (gzip -n): bytes 4 to 7 of the header are zero.
[[ $(od -An -tx1 -j4 -N4 "$man" | tr -d ' ') == 00000000 ]] || fail "the manual page carries a time stamp"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man reports: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man" 2>/dev/null)
for word in --data --help --version --allow-screen-lock --verbose instr.ini help.tx fon.bmp 'EXIT STATUS' LOG \
    "zvonkushka $version" 'KIOSK SESSION' Ctrl+Alt+Shift+Q /run/zvonkushka-kiosk-exit /etc/zvonkushka/kiosk.conf; do
    grep -qF -- "$word" <<<"$page" || fail "the manual page does not mention $word"
done
ok "manual page"
# The same page in Russian, where man looks for it under a Russian locale.
man_ru=$share/man/ru/man1/zvonkushka.1.gz
[[ $(od -An -tx1 -j4 -N4 "$man_ru" | tr -d ' ') == 00000000 ]] || fail "the Russian manual page carries a time stamp"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_ru" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man reports on the Russian page: $warnings"
page_ru=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_ru" 2>/dev/null)
for word in --data --zoom --plain-keys --songs --verbose --help --version instr.ini help.tx fon.bmp \
    'КОДЫ ЗАВЕРШЕНИЯ' 'ПАРАМЕТРЫ' 'ЖУРНАЛ' "zvonkushka $version"; do
    grep -qF -- "$word" <<<"$page_ru" || fail "the Russian manual page does not mention $word"
done
# Every option and section of the English page is in the Russian one.
options() { grep -oE '^ {7}-(-[a-z-]+|h)' | sort -u; }
[[ $(options <<<"$page") == "$(options <<<"$page_ru")" ]] ||
    fail "the two manual pages describe different options: $(diff <(options <<<"$page") <(options <<<"$page_ru") | tr '\n' ' ')"
(($(grep -c '^[^ ]' <<<"$page") == $(grep -c '^[^ ]' <<<"$page_ru"))) ||
    fail "the two manual pages have a different number of sections"
ok "Russian manual page"
[[ $(file -b "$root/usr/bin/zvonkushka") == *", stripped"* ]] || fail "the program is not stripped"

# ---- the installed program ----
if ZV_WAVPROBE=$wavprobe "$here/../../debian/tests/installed" "$root"; then
    ok "the installed program's tests"
else
    fail "the installed program's tests"
fi

if ((failures == 0)); then
    log "PASS"
    exit 0
fi
log "$failures check(s) failed"
exit 1
