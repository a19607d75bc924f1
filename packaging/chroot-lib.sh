# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Clean Debian 12 chroots for the packaging scripts, sourced by them (bash, as root).
#
#   make_chroot DIR VARIANT   DIR becomes a fresh Debian 12 of debootstrap's VARIANT (buildd:
#                             with build-essential; minbase: the least that apt runs on), copied
#                             from a cache that the first call fills
#   enter_chroot DIR          mounts /proc, /sys, /dev and /dev/pts in DIR; leave_chroot undoes it
#   in_chroot DIR COMMAND...  runs COMMAND in DIR with a clean environment
#   source_package OUT        writes the source package of this tree (its files that git tracks
#                             or would track) into OUT and prints the .dsc's path
#
# BRELIX_CHROOT_CACHE (default /var/cache/brelix-chroots) keeps the debootstrapped trees;
# BRELIX_DEBIAN_MIRROR (default http://deb.debian.org/debian) is where they come from.
brelix_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
chroot_cache="${BRELIX_CHROOT_CACHE:-/var/cache/brelix-chroots}"
debian_mirror="${BRELIX_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
entered_chroots=()

make_chroot() {
  local dir=$1 variant=$2 cached="$chroot_cache/bookworm-$2"
  if [ ! -f "$cached/.complete" ]; then
    rm -rf "$cached"
    mkdir -p "$chroot_cache"
    debootstrap --variant="$variant" bookworm "$cached" "$debian_mirror" >"$cached.log" 2>&1 ||
      { tail -n 20 "$cached.log" >&2; return 1; }
    # The current Debian 12, as a machine that installs its updates has it.
    cat >"$cached/etc/apt/sources.list" <<SOURCES
deb $debian_mirror bookworm main
deb $debian_mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
    touch "$cached/.complete"
  fi
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  cp -a "$cached" "$dir"
  rm -f "$dir/.complete"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
}

enter_chroot() {
  local dir=$1
  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mount --bind /dev "$dir/dev"
  mount --bind /dev/pts "$dir/dev/pts"
  entered_chroots+=("$dir")
}

leave_chroot() {
  local dir=$1 point
  for point in dev/pts dev sys proc; do
    mountpoint -q "$dir/$point" && umount -l "$dir/$point"
  done
  return 0
}

# For an EXIT trap: every chroot this script entered is left, even after a failure.
leave_all_chroots() {
  local dir
  for dir in "${entered_chroots[@]}"; do leave_chroot "$dir"; done
}

in_chroot() {
  local dir=$1
  shift
  chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

source_package() {
  local out=$1 tree
  tree="$out/brelix-source"
  rm -rf "$tree"
  mkdir -p "$tree"
  git -C "$brelix_root" ls-files -co --exclude-standard -z |
    (cd "$brelix_root" && xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$tree"
  (cd "$out" && dpkg-source --build brelix-source >/dev/null)
  rm -rf "$tree"
  ls "$out"/brelix_*.dsc
}
