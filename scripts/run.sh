#!/usr/bin/env bash
# Installs what is missing, builds, and starts the piano on the demo data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" run
# Only the program and its demo data: the tests are the test command's.
TARGETS="zvonkushka demo_data demo_songs" "$root/scripts/build.sh" "$root/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The piano is built, but there is no graphical display to show it on (DISPLAY is not set)." >&2
  echo "Run this command from a terminal inside a desktop session." >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
  echo "Note: started as root through sudo; the desktop's sound server belongs to $SUDO_USER." >&2
  echo "Run the command without sudo (it asks for sudo itself when it must install)." >&2
fi
cd "$root/build/demo"
exec "$root/build/app/zvonkushka"
