#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds a Release tree
# of its own (default: build-package, or the folder given) with Debian's
# hardening flags, and runs CPack. The last line of output is the path of
# the .deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-package}
"$root/scripts/install-deps.sh" package

# Only what the package holds is built: the program, the demo data, the
# icons and documents. The install step (which CPack runs) then needs
# nothing more, so it is told not to build everything else first.
# Debian's build flags (hardening, and -O2, as Debian builds its packages)
# take the place of the Release type's own -O3.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
BUILD_TYPE=Release TARGETS="zvonkushka kiosk-exit-key demo_data demo_songs package_files" \
  "$root/scripts/build.sh" "$dir" \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DZV_BLACKBOX=OFF \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"

out=$dir/dist
rm -rf "$out"
log=$dir/cpack.log
echo "Packaging (log: $log) ..."
if ! (cd "$dir" && cpack -G DEB -B "$out") >"$log" 2>&1; then
  tail -30 "$log" >&2
  echo "CPack failed; the whole log is $log" >&2
  exit 1
fi
debs=("$out"/zvonkushka_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "CPack wrote no single zvonkushka package to $out" >&2
  exit 1
fi
echo "${debs[0]}"
