#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the black-box tests
# against the optimised program (an optimised tree with only what they run),
# the unit, widget, offline sound and X11 tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the song player's tests under ThreadSanitizer,
# the Debian package with the program it installs, and the fuzz targets of
# the file readers and the MIDI keyboards' bytes for 25 s each. Black-box
# tests start their own X server, window manager and sound server, and stop
# them.
#
# --quick: only the optimised build and its unit, widget and offline sound tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps.sh" test

status=0
step() { echo; echo "=== $* ($(date +%T))"; }

if [ $quick -eq 1 ]; then
  step "build"
  "$root/scripts/build.sh" "$root/build"
  step "unit, widget and sound tests"
  (cd "$root/build" && ctest --output-on-failure -j2 --timeout 300 -L 'unit|widget|sound') || status=1
  echo
  if [ $status -eq 0 ]; then echo "Quick tests passed."; else echo "Some quick tests FAILED."; fi
  exit $status
fi

# Every test runs once: building the unit tests twice would cost a third of
# the run, and under the sanitizers they find more.
step "build (the program, what the black-box tests run, the render-thread rules test)"
TARGETS="blackbox_programs media_renderrules_test" "$root/scripts/build.sh" "$root/build"
step "black-box tests"
(cd "$root/build" && ctest --output-on-failure -j2 --timeout 300 -L blackbox) || status=1
# The sanitizers replace malloc, so the test that counts what the render
# thread allocates and waits for only means something in this plain tree.
step "render-thread rules (no allocation, no waiting) in the optimised build"
(cd "$root/build" && ctest --output-on-failure --timeout 300 -R '^media_renderrules_test$') || status=1

step "sanitizer build (address, undefined behaviour)"
# Unoptimised: compiles faster, and the sanitizers report more exactly.
BUILD_TYPE=Debug "$root/scripts/build.sh" "$root/build-asan" -DZV_SANITIZE=ON -DZV_BLACKBOX=OFF -DZV_BENCH=OFF
step "unit, widget, sound and X11 tests under the sanitizers"
(cd "$root/build-asan" && \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j2 --timeout 600) || status=1

step "thread sanitizer build of the song player"
BUILD_TYPE=Debug TARGETS="media_commandparser_test media_songscan_test media_command_test" \
  "$root/scripts/build.sh" "$root/build-tsan" -DZV_TSAN=ON -DZV_BLACKBOX=OFF
step "song player tests under the thread sanitizer"
(cd "$root/build-tsan" && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L media --timeout 600) || status=1

step "Debian package: build, built again elsewhere, contents, validators, the installed program"
# Built by dpkg-buildpackage from debian/ in a tree of its own (build-package),
# and once more from a copy at another path, which must give the same bytes;
# the key test measures the sound with the normal build's wavprobe.
package_started=$SECONDS
if package_out=$("$root/scripts/package.sh") &&
  rebuilt_out=$("$root/scripts/package.sh" "$root/build-package/again"); then
  printf '%s\n' "$package_out" "$rebuilt_out"
  echo "The package and its rebuild took $((SECONDS - package_started)) s."
  version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
  BB_ARTIFACTS="$root/build-package/artifacts" \
    "$root/tests/package/package_test.sh" "$(tail -n 1 <<<"$package_out")" "$version" \
    "$root/build/tests/support/wavprobe" "$(dirname "$(tail -n 1 <<<"$rebuilt_out")")" || status=1
else
  printf '%s\n' "${package_out:-}" "${rebuilt_out:-}"
  status=1
fi

step "fuzzing the file readers and the MIDI keyboards' bytes (clang, libFuzzer, address and undefined behaviour)"
"$root/scripts/fuzz.sh" 25 || status=1

echo
echo "Ended at $(date +%T)."
if [ $status -eq 0 ]; then echo "All test runs passed."; else echo "Some test runs FAILED."; fi
exit $status
