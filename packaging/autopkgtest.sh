#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Runs the packages' autopkgtest suite (debian/tests) as Debian's CI does, on built packages, in
# a fresh minimal chroot of a Debian release.
#
#   packaging/autopkgtest.sh RELEASE DEB_DIR
#
# RELEASE is bookworm or trixie; DEB_DIR holds the .deb files (packaging/sbuild.sh writes
# them). The chroot comes from BRELIX_DEBIAN_MIRROR (default http://deb.debian.org/debian) with
# this machine's CA certificates, and goes afterwards; autopkgtest's output folder is
# DEB_DIR/autopkgtest-RELEASE. Needs root and mmdebstrap and autopkgtest (apt-get install
# mmdebstrap autopkgtest). Exits non-zero when a test fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/debian-lib.sh
source "$here/debian-lib.sh"

usage="usage: autopkgtest.sh bookworm|trixie DEB_DIR"
release=${1:?$usage}
debs="$(realpath "${2:?$usage}")"
check_release "$release"
[ "$(id -u)" -eq 0 ] || { echo "autopkgtest.sh: run it as root (chroot)" >&2; exit 2; }
compgen -G "$debs/*.deb" >/dev/null || { echo "autopkgtest.sh: no .deb in $debs" >&2; exit 2; }
work="$(mktemp -d /var/tmp/brelix-autopkgtest.XXXXXX)"
trap 'leave_all_chroots; rm -rf "$work"' EXIT

root="$work/chroot"
mapfile -t sources < <(release_sources "$release")
mmdebstrap --quiet --variant=minbase "$release" "$root" "${sources[@]}"
copy_certificates "$root"
enter_chroot "$root"

# The tests run in the source package, unpacked, as on Debian's CI: no build's output is there.
dsc="$(source_package "$work")"

out="$debs/autopkgtest-$release"
rm -rf "$out"
status=0
autopkgtest --apt-upgrade --output-dir "$out" "$debs"/*.deb "$dsc" -- chroot "$root" \
  >"$work/log" 2>&1 || status=$?
echo "== autopkgtest on $release (exit status $status; the whole log: $out/log)"
cat "$out/summary" 2>/dev/null || tail -n 30 "$work/log"
exit "$status"
