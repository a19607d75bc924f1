#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# brelix --version, --help and --help-all print and exit with status 0 where no display can be
# reached, whatever platform the environment names.
#
#   no_display_test.sh BRELIX VERSION
set -uo pipefail

brelix=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$work

failed=0
check() {
  local platform=$1 option=$2 expected=$3 status
  QT_QPA_PLATFORM=$platform "$brelix" "$option" >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" -ne 0 ] || ! grep -qF -- "$expected" "$work/out"; then
    echo "FAIL: QT_QPA_PLATFORM='$platform' brelix $option: status $status, output:"
    cat "$work/out" "$work/err"
    failed=1
  fi
}
for platform in "" xcb wayland; do
  check "$platform" --version "brelix $version"
  check "$platform" -v "brelix $version"
  check "$platform" --help "Turns short text messages into printable cipher text and back."
  check "$platform" -h "--help-all"
  check "$platform" --help-all "--platform"
done
[ "$failed" -eq 0 ] && echo "PASS: --version, --help and --help-all without a display"
exit "$failed"
