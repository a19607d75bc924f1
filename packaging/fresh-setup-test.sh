#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# The README's set-up as a newcomer meets it: in a fresh minimal Debian of RELEASE that has only
# git, ca-certificates and sudo besides, a `git clone` of this tree (what is committed, nothing
# else) runs `bash scripts/setup.sh test` as root with no display, as CI does.
#
#   packaging/fresh-setup-test.sh RELEASE     RELEASE: bookworm (Debian 12) or trixie (Debian 13)
#
# Exits with the set-up's status, after printing the tests' summary (the end of its log on a
# failure); the whole log is kept in BRELIX_FRESH_LOG (default
# /var/tmp/brelix-fresh-setup-RELEASE.log). This machine's CA certificates, npm settings and
# resolv.conf go in with the system, so that it reaches the registries as this one does. Needs
# root (mmdebstrap, chroot); BRELIX_DEBIAN_MIRROR is where the system comes from.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/debian-lib.sh
source "$here/debian-lib.sh"

release="${1:-}"
check_release "$release" || { echo "usage: fresh-setup-test.sh bookworm|trixie" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-setup-test.sh: run it as root (mmdebstrap, chroot)" >&2
  exit 2
fi
log="${BRELIX_FRESH_LOG:-/var/tmp/brelix-fresh-setup-$release.log}"
work="$(mktemp -d /var/tmp/brelix-fresh-setup.XXXXXX)"
trap 'leave_all_chroots; rm -rf "$work"' EXIT
root="$work/$release"
started=$SECONDS

echo "== a fresh minimal Debian $release"
mapfile -t sources < <(release_sources "$release")
mmdebstrap --variant=minbase --include=git,ca-certificates,sudo "$release" "$root" "${sources[@]}" \
  >"$log" 2>&1 || { tail -n 20 "$log"; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
copy_certificates "$root"
for npmrc in /etc/npmrc /usr/etc/npmrc; do
  if [ -f "$npmrc" ]; then mkdir -p "$root$(dirname "$npmrc")" && cp "$npmrc" "$root$npmrc"; fi
done
if [ -f "${HOME:-/root}/.npmrc" ]; then cp "${HOME:-/root}/.npmrc" "$root/root/.npmrc"; fi
git clone --quiet "$brelix_root" "$root/root/brelix"
echo "== git clone of $(git -C "$root/root/brelix" log -1 --format='%h %s')"

echo "== bash scripts/setup.sh test, as root, no display"
enter_chroot "$root"
status=0
in_chroot "$root" bash -c 'cd /root/brelix && bash scripts/setup.sh test' >>"$log" 2>&1 ||
  status=$?
grep -E '^[0-9]+% tests passed|^The following tests|^\s+[0-9]+ - |^skipped: ' "$log" || true
if [ "$status" -ne 0 ]; then tail -n 60 "$log"; fi
took=$((SECONDS - started))
echo "== Debian $release: setup.sh test exited $status after $((took / 60)) min $((took % 60)) s"
echo "== the whole log: $log"
exit "$status"
