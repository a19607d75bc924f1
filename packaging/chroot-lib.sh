# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Clean Debian 12 chroots for the packaging scripts, sourced by them (bash, as root).
#
#   make_chroot DIR VARIANT   DIR becomes a fresh Debian 12 of debootstrap's VARIANT (buildd:
#                             with build-essential; minbase: the least that apt runs on), copied
#                             from a cache that the first call fills
#   enter_chroot DIR          makes DIR a mount point, its / as a machine's is, and mounts /proc,
#                             /sys, /dev, /dev/pts and a /dev/shm of its own in it; leave_chroot
#                             undoes it
#   in_chroot DIR COMMAND...  runs COMMAND in DIR with a clean environment
#   source_package OUT        writes the source package of this tree (its files that git tracks
#                             or would track) into OUT and prints the .dsc's path
#   add_builder DIR           adds the ordinary user builder, who owns DIR's /build
#   build_package DIR DSC OUT ARGS...
#                             unpacks DSC (in DIR's /build) as builder and runs
#                             `dpkg-buildpackage -us -uc -b ARGS...` there, DEB_BUILD_OPTIONS passed
#                             through; writes build.log into OUT and prints the tests' summary with
#                             every skipped test and its reason; copies the .deb, .buildinfo and
#                             .changes files into OUT, or fails with the log's end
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
  # A / that is no mount point refuses a mount namespace of its own a private propagation
  # (unshare --mount, which tests use for a small file system).
  mount --bind "$dir" "$dir"
  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mount --bind /dev "$dir/dev"
  mount --bind /dev/pts "$dir/dev/pts"
  # Not this machine's /dev/shm: what the chroot's browsers and Qt put there goes with it.
  mount -t tmpfs tmpfs "$dir/dev/shm"
  entered_chroots+=("$dir")
}

leave_chroot() {
  local dir=$1 point
  for point in dev/shm dev/pts dev sys proc; do
    mountpoint -q "$dir/$point" && umount -l "$dir/$point"
  done
  mountpoint -q "$dir" && umount -l "$dir"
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

add_builder() {
  local dir=$1
  in_chroot "$dir" useradd --create-home builder
  # Inside the chroot: the build machine itself need have no user of that name.
  in_chroot "$dir" chown -R builder: /build
}

build_package() {
  local dir=$1 dsc=$2 out=$3 status=0
  shift 3
  echo "== dpkg-buildpackage -us -uc -b${*:+ $*}, DEB_BUILD_OPTIONS='${DEB_BUILD_OPTIONS:-}'"
  in_chroot "$dir" su builder -c "cd /build && dpkg-source -x $(basename "$dsc") brelix >/dev/null &&
    cd brelix && DEB_BUILD_OPTIONS='${DEB_BUILD_OPTIONS:-}' dpkg-buildpackage -us -uc -b $*" \
    >"$out/build.log" 2>&1 || status=$?
  grep -E '^(100|[0-9]+)% tests passed|^The following tests|^[[:space:]]+[0-9]+ - .*\((Skipped|Failed|Not Run)' \
    "$out/build.log" || true
  grep -E '^skipped: ' "$out/build.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$out/build.log"
    echo "dpkg-buildpackage failed (status $status); the whole log: $out/build.log" >&2
    return 1
  fi
  cp "$dir/build"/*.deb "$dir/build"/*.buildinfo "$dir/build"/*.changes "$out/"
}
