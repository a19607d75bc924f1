#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Builds the Debian packages of this tree as Debian's own build machines do: the source package
# is unpacked in a clean Debian 12 chroot that holds build-essential and the Build-Depends, and
# nothing else, and `dpkg-buildpackage -us -uc -b` runs there, as an ordinary user, tests on.
#
#   packaging/chroot-build.sh OUT_DIR
#
# Writes the .deb, .buildinfo and .changes files and build.log into OUT_DIR, and prints the
# tests' summary with every skipped test and its reason. Needs root (debootstrap, chroot) and
# DEB_BUILD_OPTIONS passes through (nocheck: no tests).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/chroot-lib.sh
source "$here/chroot-lib.sh"

out="$(realpath -m "${1:?usage: chroot-build.sh OUT_DIR}")"
[ "$(id -u)" -eq 0 ] || { echo "chroot-build.sh: run it as root (debootstrap, chroot)" >&2; exit 2; }
mkdir -p "$out"
work="$(mktemp -d /var/tmp/brelix-chroot-build.XXXXXX)"
trap 'leave_all_chroots; rm -rf "$work"' EXIT

echo "== the source package"
dsc="$(source_package "$work/source")"
echo "$dsc"

echo "== a clean Debian 12 chroot with the Build-Depends"
root="$work/chroot"
make_chroot "$root" buildd
enter_chroot "$root"
mkdir -p "$root/build"
cp "$work/source"/brelix_* "$root/build/"
in_chroot "$root" apt-get update -qq
in_chroot "$root" apt-get build-dep -y -qq --no-install-recommends "/build/$(basename "$dsc")" \
  >"$out/build-depends.log" 2>&1 || { tail -n 30 "$out/build-depends.log"; exit 1; }
add_builder "$root"
build_package "$root" "$dsc" "$out"
ls -l "$out"/*.deb
