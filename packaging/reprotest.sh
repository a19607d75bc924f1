#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Checks with reprotest that the Debian packages, the page's among them, are reproducible to the
# byte: the source package of this tree is built twice on this machine, the tests on, the second
# time with every variation reprotest knows (time, build path, user's home, locale, time zone,
# umask, kernel, number of CPUs, file order, environment, ...), and the .deb files must be the
# same. On a difference reprotest's diffoscope report shows where.
#
#   packaging/reprotest.sh OUT_DIR
#
# Keeps both builds' files and the report in OUT_DIR. Installs the Build-Depends (needs root).
# Both builds are of this machine's release, so like is compared with like: the page that
# another release's emscripten builds differs, and its checksum is published from Debian 12's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/debian-lib.sh
source "$here/debian-lib.sh"

out="$(realpath -m "${1:?usage: reprotest.sh OUT_DIR}")"
[ "$(id -u)" -eq 0 ] || { echo "reprotest.sh: run it as root" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/source"
dsc="$(source_package "$out/source")"
DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends "$dsc" >/dev/null
# No second user to build as on a build machine of its own; everything else varies. The first
# build gets four CPUs rather than one (the number of CPUs still differs in the second), which
# keeps a build with the tests on within minutes.
echo "== reprotest $(basename "$dsc")"
reprotest --variations=+all,-user_group --min-cpus="$(( $(nproc) > 4 ? 4 : $(nproc) ))" \
  --store-dir="$out/artifacts" "$dsc" -- null \
  >"$out/reprotest.log" 2>&1 || { tail -n 80 "$out/reprotest.log"; exit 1; }
grep -E '^Reproduction successful|^No differences|^[0-9a-f]{64}  ' "$out/reprotest.log" || tail -n 20 "$out/reprotest.log"
