# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# What the packaging wrappers share, sourced by them (bash, as root).
#
#   check_release RELEASE     fails unless RELEASE is one Brelix is built for (bookworm, trixie)
#   release_sources RELEASE   prints the apt sources of RELEASE, with its updates and security
#   base_tarball RELEASE      prints a tarball of a clean RELEASE with build-essential (mmdebstrap's
#                             buildd variant), made on first use and kept in the cache
#   copy_certificates ROOT    gives the tree ROOT this machine's CA certificates, so that it
#                             reaches what this machine reaches
#   source_package OUT [REV]  writes the source package of this tree (its files that git tracks or
#                             would track), or of the commit REV, into OUT and prints the .dsc's path
#   release_commit VERSION    prints the newest commit whose debian/changelog is of VERSION
#   allow_unshare             lets root start the user namespaces that sbuild's unshare mode uses
#   enter_chroot DIR          makes DIR a mount point, its / as a machine's is, and mounts /proc,
#                             /sys, /dev, /dev/pts and a /dev/shm of its own in it;
#                             leave_all_chroots (for an EXIT trap) undoes it for every chroot
#                             entered
#   in_chroot DIR COMMAND...  runs COMMAND in DIR with a clean environment
#
# BRELIX_CHROOT_CACHE (default /var/cache/brelix-chroots) keeps the tarballs;
# BRELIX_DEBIAN_MIRROR (default http://deb.debian.org/debian) is where they come from.
brelix_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
chroot_cache="${BRELIX_CHROOT_CACHE:-/var/cache/brelix-chroots}"
debian_mirror="${BRELIX_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

check_release() {
  case "$1" in
    bookworm | trixie) ;;
    *) echo "unknown release '$1': bookworm (Debian 12) or trixie (Debian 13)" >&2; return 2 ;;
  esac
}

release_sources() {
  echo "deb $debian_mirror $1 main"
  echo "deb $debian_mirror $1-updates main"
  echo "deb http://deb.debian.org/debian-security $1-security main"
}

base_tarball() {
  local release=$1 tarball="$chroot_cache/$1-buildd.tar" sources=()
  if [ ! -f "$tarball" ]; then
    mkdir -p "$chroot_cache"
    mapfile -t sources < <(release_sources "$release")
    mmdebstrap --quiet --variant=buildd "$release" "$tarball.new" "${sources[@]}" >&2
    mv "$tarball.new" "$tarball"
  fi
  echo "$tarball"
}

copy_certificates() {
  local root=$1
  mkdir -p "$root/etc/ssl/certs"
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
  # Kept beside the bundle too, so that an update-ca-certificates in the tree keeps them.
  if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
}

source_package() {
  local out=$1 tree
  tree="$out/brelix-source"
  rm -rf "$tree"
  mkdir -p "$tree"
  if [ -n "${2:-}" ]; then
    git -C "$brelix_root" archive "$2" | tar -xf - -C "$tree"
  else
    git -C "$brelix_root" ls-files -co --exclude-standard -z |
      (cd "$brelix_root" && xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$tree"
  fi
  (cd "$out" && dpkg-source --build brelix-source >/dev/null)
  rm -rf "$tree"
  ls "$out"/brelix_*.dsc
}

release_commit() {
  local commit
  # The last commit of a version is the one before the changelog's next entry was added.
  for commit in HEAD $(git -C "$brelix_root" log --format=%H -- debian/changelog | sed 's/$/^/'); do
    if git -C "$brelix_root" show "$commit:debian/changelog" 2>/dev/null | head -n 1 | grep -qF "($1)"; then
      git -C "$brelix_root" rev-parse "$commit"
      return 0
    fi
  done
  echo "no commit of this clone has the debian/changelog of version $1" >&2
  return 1
}

allow_unshare() {
  local file
  for file in /etc/subuid /etc/subgid; do
    grep -q '^root:' "$file" 2>/dev/null || echo "root:100000:65536" >>"$file"
  done
}

entered_chroots=()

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

leave_all_chroots() {
  local dir point
  for dir in "${entered_chroots[@]}"; do
    for point in dev/shm dev/pts dev sys proc; do
      mountpoint -q "$dir/$point" && umount -l "$dir/$point"
    done
    mountpoint -q "$dir" && umount -l "$dir"
  done
  return 0
}

in_chroot() {
  local dir=$1
  shift
  chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
