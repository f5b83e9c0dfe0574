#!/usr/bin/env bash
# Builds the Debian package and its debug symbols from debian/, as
# `dpkg-buildpackage -b -us -uc` does, into a folder of its own (default:
# build-package, or the folder given): installs what is missing, copies the
# sources into FOLDER/source, builds there with dpkg-buildpackage, and moves
# the packages, .buildinfo and .changes to FOLDER/dist. The last line of
# output is the path of the .deb.
#
# The same commit gives the same package, byte for byte, from any clone at
# any path: the time stamps in it are the last commit's (SOURCE_DATE_EPOCH),
# and the build's paths are those of the copy, which the compiler maps to
# "." (dpkg-buildflags' -ffile-prefix-map). JOBS, if set, is how many
# compilers run at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-package}
"$root/scripts/install-deps.sh" package
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

if [[ -z ${SOURCE_DATE_EPOCH:-} ]] && git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi
# Without git (a tarball), dpkg-buildpackage takes the time of the newest
# entry of debian/changelog.

# The copy: what git knows of (committed, or new and not ignored), or, out
# of git, the tree without its build folders. Its build tree (debhelper's
# source/obj-*, the same name as in a plain dpkg-buildpackage, since the
# name is in the debug symbols) is kept between runs, so that a second run
# builds only what changed; the rest is laid anew each time, with the
# files' own times.
src=$dir/source
mkdir -p "$src"
find "$src" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -C "$src" -xf -
else
  (cd "$root" && tar --exclude='./build*' --exclude='./out' --exclude='./obj-*' -cf - .) | tar -C "$src" -xf -
fi

log=$dir/build.log
echo "Building the Debian package in $src (log: $log) ..."
# -nc: the build tree kept above is not cleaned first.
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
      dpkg-buildpackage -b -us -uc -nc) >"$log" 2>&1; then
  grep -E "error|Error" "$log" | head -40 >&2 || true
  tail -30 "$log" >&2
  echo "dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
grep "warning:" "$log" | sort -u | head -20 || true

out=$dir/dist
rm -rf "$out"
mkdir -p "$out"
changes=("$dir"/zvonkushka_*.changes)
[[ -f ${changes[0]} ]] || { echo "dpkg-buildpackage wrote no .changes to $dir" >&2; exit 1; }
# The files the .changes lists (the packages, the .buildinfo), and itself.
sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "${changes[0]}" |
  while read -r file; do mv "$dir/$file" "$out/"; done
mv "${changes[0]}" "$out/"
debs=("$out"/zvonkushka_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "dpkg-buildpackage wrote no single zvonkushka package" >&2
  exit 1
fi
echo "${debs[0]}"
