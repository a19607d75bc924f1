#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Builds the Debian packages of this tree as Debian's build machines do, with sbuild in a clean
# chroot of RELEASE (its unshare mode, from a tarball of mmdebstrap's), the tests on; then lets
# that release's lintian (--pedantic) and blhc judge the packages and the build log.
#
#   packaging/sbuild.sh RELEASE OUT_DIR [REV]
#
# REV builds the source of that commit instead of the work tree's (the previous release, say).
# BRELIX_HOST_ARCH (arm64, say) cross-builds the programs for that architecture, profile cross:
# their engine's, form model's, settings' and brelix-cli's tests run in qemu-user (10.0 or newer,
# from bookworm-backports on Debian 12), called by name, without binfmt_misc.
# Writes the .deb, .buildinfo and .changes files and the build log (build.log) into OUT_DIR, and
# prints the tests' summary with every skipped test and its reason. Needs root. DEB_BUILD_OPTIONS
# passes through (nocheck: no tests).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/debian-lib.sh
source "$here/debian-lib.sh"

release="${1:?usage: sbuild.sh RELEASE OUT_DIR}"
out="$(realpath -m "${2:?usage: sbuild.sh RELEASE OUT_DIR}")"
check_release "$release"
[ "$(id -u)" -eq 0 ] || { echo "sbuild.sh: run it as root" >&2; exit 2; }
allow_unshare
rm -rf "$out"
mkdir -p "$out"
dsc="$(source_package "$out" "${3:-}")"
tarball="$(base_tarball "$release")"
# Debian's build machines take the first of alternative Build-Depends; a build for Debian 12,
# whose window font is the second, has to let apt choose.
alternatives=--no-resolve-alternatives
[ "$release" = bookworm ] && alternatives=--resolve-alternatives

# The previous release's packages (REV) serve as what piuparts upgrades from; lintian judged
# them when they were made.
lint=(--run-lintian --lintian-opts="--pedantic --fail-on warning --display-info")
[ -n "${3:-}" ] && lint=(--no-run-lintian)
host=${BRELIX_HOST_ARCH:-}
builds=(--arch-any --arch-all)
if [ -n "$host" ]; then
  builds=(--arch-any --no-arch-all --host="$host" --profiles=cross)
  # sbuild turns a cross build's tests off unless DEB_BUILD_OPTIONS says otherwise.
  export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}"
  # Debian 12's qemu-user (7.2) refuses the clone() that Qt starts processes with: its tests take
  # 10.0 from bookworm-backports, which aptitude's resolver chooses where the version asks it.
  # The emulator runs on the build machine, so it is the build machine's qemu-user, which the
  # Build-Depends cannot name (it is not Multi-Arch: foreign).
  builds+=(--add-depends="qemu-user:$(dpkg --print-architecture) (>= 1:10.0)")
  [ "$release" = bookworm ] && builds+=(--build-dep-resolver=aptitude
    --extra-repository="deb $debian_mirror bookworm-backports main")
fi

echo "== sbuild $(basename "$dsc") for $release${host:+ on $host}, DEB_BUILD_OPTIONS='${DEB_BUILD_OPTIONS:-}'"
status=0
# The chroot is RELEASE's; the .changes keep the changelog's distribution.
SBUILD_CONFIG="$here/sbuildrc" sbuild --chroot-mode=unshare --chroot="$tarball" \
  --dist="$(dpkg-parsechangelog -l "$brelix_root/debian/changelog" -S Distribution)" \
  "${builds[@]}" --no-source "$alternatives" --build-dir="$out" -j"$(nproc)" "${lint[@]}" \
  --no-run-piuparts --no-run-autopkgtest --nolog "$dsc" >"$out/build.log" 2>&1 || status=$?
grep -E '^(100|[0-9]+)% tests passed|^The following tests|^[[:space:]]+[0-9]+ - .*\((Skipped|Failed|Not Run)' \
  "$out/build.log" || true
grep -E '^skipped: ' "$out/build.log" || true
if [ -z "${3:-}" ]; then
  echo "== lintian --pedantic ($release)"
  grep -E '^[EWIPX]: brelix' "$out/build.log" || echo "no remarks"
fi
if [ "$status" -ne 0 ]; then
  tail -n 60 "$out/build.log"
  echo "sbuild.sh: the build or lintian failed (status $status); the whole log: $out/build.log" >&2
  exit 1
fi
echo "== blhc"
# debhelper builds with CMake's verbose makefiles, so every compiler line of the programs is in
# the log and checked; CMake's progress lines ("[ 29%] Building CXX object ...") are left out,
# since a parallel build can print one far from its compiler line, and so are those of the
# page's WebAssembly, to which the native hardening flags do not apply. Qt's moc has the
# compiler print its predefined macros (-dM -E), which makes no code.
blhc --all --debian ${host:+--arch="$host"} \
  --ignore-line '\[ *[0-9]+%\] Building (C|CXX) object .*' \
  --ignore-line '.* -dM -E -c .*CMakeCXXCompilerABI\.cpp.*' "$out/build.log"
if [ -n "$host" ]; then
  for deb in "$out"/*.deb; do
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$host" ] || { echo "$deb is not for $host" >&2; exit 1; }
  done
fi
ls -l "$out"/*.deb
