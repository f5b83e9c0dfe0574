#!/bin/bash
# The Debian package as an administrator gets it: its control data, the
# files it installs and their modes, the menu entry, AppStream data, icons
# and manual page checked with the desktop's and Debian's own validators,
# and then the installed program itself, unpacked into a temporary root:
# its command line, and a key played from the installed demo folder.
# usage: package_test.sh DEB VERSION WAVPROBE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$1 version=$2 wavprobe=$3
id=io.github.zvonkushka.zvonkushka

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
need dpkg-deb dpkg lintian desktop-file-validate appstreamcli file man
[[ -f $deb ]] || { log "FAIL: no package at $deb"; exit 1; }
[[ $(basename "$deb") == "zvonkushka_${version}_$(dpkg --print-architecture).deb" ]] ||
    fail "the file is named $(basename "$deb")"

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
lint=$(lintian --info "$deb" 2>&1)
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
program=$root/usr/bin/zvonkushka
demo=$share/zvonkushka/demo
run_script() {
    local name=$1
    shift
    BB_NAME=$name bash "$@"
    local status=$?
    case $status in
    0) ok "$name" ;;
    77) fail "$name was skipped: a tool of the test session is missing" ;;
    *) fail "$name (exit status $status)" ;;
    esac
}
run_script installed_command_line "$here/../app/command_line.sh" "$program" "$version" "$demo"

# The black-box key test, on the installed program reading the installed
# demo folder: the test starts its program without arguments, so it gets a
# launcher that adds --data.
launcher=$root/zvonkushka-installed
printf '#!/bin/bash\nexec %q --data %q\n' "$program" "$demo" >"$launcher"
chmod +x "$launcher"
[[ -x $wavprobe ]] || fail "no wavprobe at $wavprobe"
run_script installed_key_press "$here/../blackbox/key_press.sh" "$launcher" "$wavprobe" "$demo"

if ((failures == 0)); then
    log "PASS"
    exit 0
fi
log "$failures check(s) failed"
exit 1
