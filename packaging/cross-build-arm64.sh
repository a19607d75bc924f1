#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Cross-builds the Debian packages of this tree for arm64 with Debian's multiarch, as
# chroot-build.sh builds them natively: in a clean Debian 12 chroot that holds build-essential,
# crossbuild-essential-arm64 and the arm64 Build-Depends, `dpkg-buildpackage -aarm64 -Pcross`
# runs as an ordinary user. The tests that need no display, browser or compositor (the engine's,
# the settings' and brelix-cli's) run in qemu-user, which debian/rules calls by name: the build
# machine needs no binfmt_misc, and nothing of arm64 is installed outside the chroot.
#
#   packaging/cross-build-arm64.sh OUT_DIR
#
# Writes the .deb, .buildinfo and .changes files and build.log into OUT_DIR, prints the tests'
# summary, checks that both packages and their programs are arm64 and, where lintian is
# installed, runs it as CI does. Needs root (debootstrap, chroot); DEB_BUILD_OPTIONS passes
# through (nocheck: no tests, parallel=N: N jobs).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/chroot-lib.sh
source "$here/chroot-lib.sh"

out="$(realpath -m "${1:?usage: cross-build-arm64.sh OUT_DIR}")"
[ "$(id -u)" -eq 0 ] || { echo "cross-build-arm64.sh: run it as root (debootstrap, chroot)" >&2; exit 2; }
mkdir -p "$out"
rm -f "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
work="$(mktemp -d /var/tmp/brelix-cross-build.XXXXXX)"
trap 'leave_all_chroots; rm -rf "$work"' EXIT

echo "== the source package"
dsc="$(source_package "$work/source")"
echo "$dsc"

echo "== a clean Debian 12 chroot with arm64 added, the cross compilers and the Build-Depends"
root="$work/chroot"
make_chroot "$root" buildd
enter_chroot "$root"
mkdir -p "$root/build"
cp "$work/source"/brelix_* "$root/build/"
in_chroot "$root" dpkg --add-architecture arm64
# qemu-user 10.0 (bookworm's 7.2 cannot start QProcess's children) comes from bookworm-backports,
# which nothing else is taken from.
echo "deb $debian_mirror bookworm-backports main" >"$root/etc/apt/sources.list.d/backports.list"
log="$out/build-depends.log"
{
  in_chroot "$root" apt-get update -qq
  # The arm64 libraries must be the very versions of the amd64 ones that the chroot holds.
  in_chroot "$root" apt-get dist-upgrade -y -qq
  in_chroot "$root" apt-get install -y -qq --no-install-recommends crossbuild-essential-arm64
  case " ${DEB_BUILD_OPTIONS:-} " in
    *" nocheck "*) ;;
    *) in_chroot "$root" apt-get install -y -qq --no-install-recommends \
         -t bookworm-backports qemu-user ;;
  esac
  in_chroot "$root" apt-get build-dep -y -qq --no-install-recommends -aarm64 -Pcross \
    "/build/$(basename "$dsc")"
} >"$log" 2>&1 || { tail -n 30 "$log"; exit 1; }
add_builder "$root"
build_package "$root" "$dsc" "$out" -aarm64 -Pcross

echo "== the packages are arm64"
for deb in "$out"/brelix_*_arm64.deb "$out"/brelix-cli_*_arm64.deb; do
  dpkg-deb -f "$deb" Package Architecture Depends
  [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || { echo "$deb is not arm64" >&2; exit 1; }
  dpkg-deb -x "$deb" "$work/unpacked"
done
for program in "$work/unpacked"/usr/bin/*; do
  description="$(file -b "$program")"
  echo "$(basename "$program"): $description"
  [[ $description == *"ARM aarch64"* ]] || { echo "$program is not an arm64 program" >&2; exit 1; }
done

if command -v lintian >/dev/null; then
  echo "== lintian --pedantic --fail-on warning"
  lintian --allow-root --pedantic --fail-on warning "$out"/brelix_*_arm64.changes
fi
ls -l "$out"/*.deb
echo "cross-build-arm64.sh: done in $((SECONDS / 60)) min $((SECONDS % 60)) s"
