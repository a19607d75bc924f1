#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Checks that the Debian packages and the page are reproducible to the byte: the source package
# of this tree is built twice, in two folders at different paths and depths, a year apart
# (faketime), with the files' times of another checkout, umask 022 and 077, other time zones,
# locales and job counts, and every .deb and the page must come out the same. On a difference
# diffoscope shows where.
#
#   packaging/reproducible.sh [OUT_DIR]
#
# OUT_DIR (default: a temporary folder) keeps both builds' files and diffoscope's report. The
# Build-Depends must be installed (scripts/setup.sh install-packages). The tests are left out
# of both builds (nocheck): they do not change what is built, and they run elsewhere.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/chroot-lib.sh
source "$here/chroot-lib.sh"

out="$(realpath -m "${1:-$(mktemp -d /var/tmp/brelix-reproducible.XXXXXX)}")"
rm -rf "$out/first" "$out/second" "$out/source"
mkdir -p "$out"
dsc="$(source_package "$out/source")"

# build NAME FOLDER UMASK TZ LC_ALL JOBS [FAKETIME]
build() {
  local name=$1 folder=$2 mask=$3 zone=$4 locale=$5 jobs=$6 shift_time=${7:-}
  local faked=()
  [ -n "$shift_time" ] && faked=(faketime -f "$shift_time")
  echo "== build $name in $folder (umask $mask, TZ=$zone, LC_ALL=$locale, $jobs jobs${shift_time:+, time $shift_time})"
  mkdir -p "$folder"
  (
    umask "$mask"
    dpkg-source -x "$dsc" "$folder/brelix" >/dev/null 2>&1
    cd "$folder/brelix"
    # As a checkout made at another time: no file keeps the time the source package gives it.
    [ -n "$shift_time" ] && "${faked[@]}" find . -exec touch {} +
    env TZ="$zone" LC_ALL="$locale" LANG="$locale" DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
      "${faked[@]}" dpkg-buildpackage -us -uc -b >"$out/$name.log" 2>&1
  ) || { tail -n 40 "$out/$name.log"; echo "reproducible.sh: build $name failed" >&2; exit 1; }
  mkdir -p "$out/$name"
  mv "$folder"/*.deb "$out/$name/"
  cp "$folder/brelix/obj-web/brelix.html" "$out/$name/"
}

build first "$out/first-build" 022 UTC C.UTF-8 "$(nproc)"
build second "$out/second-build/at/another/depth" 077 Pacific/Kiritimati POSIX 3 +373d

echo "== comparing"
differ=0
for file in "$out"/first/*; do
  name="$(basename "$file")"
  if cmp -s "$file" "$out/second/$name"; then
    echo "same: $(sha256sum "$file" | cut -c1-16)  $name"
  else
    echo "DIFFERENT: $name"
    differ=1
    diffoscope --text "$out/diffoscope-$name.txt" "$file" "$out/second/$name" >/dev/null || true
    head -n 60 "$out/diffoscope-$name.txt"
  fi
done
[ "$(ls "$out/first" | wc -l)" -eq "$(ls "$out/second" | wc -l)" ] || { echo "the builds made different files"; differ=1; }
rm -rf "$out/first-build" "$out/second-build"
if [ "$differ" -ne 0 ]; then
  echo "reproducible.sh: the two builds differ; diffoscope's reports are in $out" >&2
  exit 1
fi
echo "reproducible: every package and the page are the same to the byte ($out)"
