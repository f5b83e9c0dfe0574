#!/usr/bin/env bash
# Installs the Debian 12 packages the piano needs: "run" for building and
# playing it, "package" for that plus what building its Debian package
# takes, "test" for all of that plus what the tests drive and check it with.
set -euo pipefail

what=${1:-run}
case "$what" in
  run | package | test) ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac
packages=(
  build-essential cmake pkg-config
  qt6-base-dev
  # Qt's high-DPI scaling, through which a --zoom follows a screen that
  # changes size.
  qt6-base-private-dev
  # lrelease, which turns the translations into what the program reads, and
  # lupdate, which the translation check runs; CMake finds them through
  # qt6-tools-dev. Qt's own texts in Russian (standard buttons).
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # libfluidsynth-dev pulls in a JACK development package; name JACK 2's so
  # apt does not pick the one that conflicts with it.
  libfluidsynth-dev libjack-jackd2-dev
  fluid-soundfont-gm
  # MIDI keyboards and external synthesizers: the ALSA sequencer (JACK's
  # headers come with FluidSynth's above).
  libasound2-dev
  libpulse-dev libdbus-1-dev libx11-dev libxtst-dev libxi-dev libxrandr-dev libxcb1-dev libxss-dev
  fonts-dejavu-core
)
if [ "$what" != run ]; then
  # dpkg-buildpackage and debhelper, which build the package from debian/;
  # file, with which the package test looks at what it holds.
  packages+=(dpkg-dev debhelper file)
fi
if [ "$what" = test ]; then
  packages+=(xvfb xauth openbox pulseaudio pulseaudio-utils xdotool x11-utils x11-xserver-utils imagemagick sox dbus-daemon)
  # A D-Bus of a test's own (the request for real-time priority) needs its session configuration.
  packages+=(dbus-session-bus-common)
  # The small General MIDI SoundFont, which the sound tests play as well.
  packages+=(timgm6mb-soundfont)
  # A JACK server on its dummy driver, for the MIDI keyboard tests (its
  # question about real-time priority is answered by the non-interactive
  # front end below).
  packages+=(jackd2)
  # The Wayland kiosk route: the cage compositor and its XWayland.
  packages+=(cage xwayland)
  # libFuzzer: clang and its runtime libraries, which clang only recommends.
  packages+=(clang libclang-rt-dev)
  # Checking the package: its menu entry, its AppStream data, Debian's rules
  # and its manual page.
  packages+=(desktop-file-utils appstream lintian man-db)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Packages are missing and sudo is not available: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
