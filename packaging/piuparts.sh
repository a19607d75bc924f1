#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Installs, removes and purges the Debian packages of DEB_DIR in a fresh chroot of RELEASE with
# piuparts; with OLD_DEB_DIR (the packages of the previous release), first installs those and
# upgrades them to DEB_DIR's, which shows that the page moves over to brelix-web.
#
#   packaging/piuparts.sh RELEASE DEB_DIR [OLD_DEB_DIR]
#
# Keeps piuparts' log in DEB_DIR/piuparts-RELEASE.log. Needs root.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/debian-lib.sh
source "$here/debian-lib.sh"

release="${1:?usage: piuparts.sh RELEASE DEB_DIR [OLD_DEB_DIR]}"
debs="$(realpath "${2:?usage: piuparts.sh RELEASE DEB_DIR [OLD_DEB_DIR]}")"
old="${3:+$(realpath "$3")}"
check_release "$release"
[ "$(id -u)" -eq 0 ] || { echo "piuparts.sh: run it as root" >&2; exit 2; }
log="$debs/piuparts-$release.log"
args=(--distribution="$release" --mirror="$debian_mirror main" --log-file="$log"
  --extra-repo="deb $debian_mirror $release-updates main"
  --extra-repo="deb http://deb.debian.org/debian-security $release-security main")
# Debian 13's debconf leaves a scratch folder of its own, which Debian 12's piuparts does not know.
[ "$release" = trixie ] && args+=(--ignore=/var/cache/debconf/tmp.ci/)
if [ -n "$old" ]; then
  # The previous release as an archive that the chroot's apt knows, which is what piuparts
  # upgrades from.
  (cd "$old" && apt-ftparchive packages . >Packages)
  args+=(--bindmount="$old" --extra-repo="deb [trusted=yes] file://$old ./")
fi
echo "== piuparts ($release${old:+, upgrading from $(basename "$old"/brelix_*.deb)})"
piuparts "${args[@]}" "$debs"/*.deb >/dev/null 2>&1 || { tail -n 40 "$log"; exit 1; }
grep -E 'INFO: (PASS|Can.t test)' "$log" | sed 's/^[0-9ms.]* INFO: //'
if [ -n "$old" ] && ! grep -q 'PASS: Installation, upgrade and purging tests' "$log"; then
  echo "piuparts.sh: the upgrade from $old was not tested" >&2
  exit 1
fi
