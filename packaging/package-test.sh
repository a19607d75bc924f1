#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Checks the Debian packages brelix and brelix-cli as a user's machine meets them: lintian, then
# in a fresh Debian 12 chroot brelix-cli alone (no Qt Gui comes with it), then brelix (its
# --version, and the window through its desktop entry under Xvfb), then both purged with what
# they pulled in, and nothing of them left.
#
#   packaging/package-test.sh DEB_DIR
#
# DEB_DIR holds brelix_*.deb, brelix-cli_*.deb and their .changes (packaging/chroot-build.sh
# writes them). Needs root (debootstrap, chroot); the machine itself is not touched.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/chroot-lib.sh
source "$here/chroot-lib.sh"

debs="$(realpath "${1:?usage: package-test.sh DEB_DIR}")"
[ "$(id -u)" -eq 0 ] || { echo "package-test.sh: run it as root (debootstrap, chroot)" >&2; exit 2; }
fail() {
  echo "package-test.sh: FAIL: $*" >&2
  exit 1
}
step() {
  echo "== $*"
}
one_file() {
  local matches=("$debs"/$1)
  [ "${#matches[@]}" -eq 1 ] && [ -f "${matches[0]}" ] || fail "no single $1 in $debs"
  echo "${matches[0]}"
}

gui_deb="$(one_file 'brelix_*.deb')"
cli_deb="$(one_file 'brelix-cli_*.deb')"
changes="$(one_file 'brelix_*.changes')"
version="$(dpkg-deb -f "$gui_deb" Version)"
arch="$(dpkg-deb -f "$gui_deb" Architecture)"

step "the packages' fields"
for deb in "$gui_deb" "$cli_deb"; do
  dpkg-deb -f "$deb" Package Version Architecture Depends Recommends
  [ "$(basename "$deb")" = "$(dpkg-deb -f "$deb" Package)_${version}_${arch}.deb" ] ||
    fail "unexpected package file name $(basename "$deb")"
done
cli_depends="$(dpkg-deb -f "$cli_deb" Depends)"
[[ "$cli_depends" != *libqt6gui* && "$cli_depends" != *libqt6widgets* ]] ||
  fail "brelix-cli depends on Qt Gui: $cli_depends"
[[ "$(dpkg-deb -f "$gui_deb" Recommends)" == *brelix-cli* ]] || fail "brelix does not recommend brelix-cli"

step "lintian --pedantic"
lintian --pedantic --fail-on warning --display-info "$changes" || fail "lintian reports warnings or errors"

step "a fresh Debian 12 chroot"
work="$(mktemp -d /var/tmp/brelix-package-test.XXXXXX)"
trap 'leave_all_chroots; rm -rf "$work"' EXIT
root="$work/chroot"
make_chroot "$root" minbase
enter_chroot "$root"
mkdir -p "$root/debs"
cp "$gui_deb" "$cli_deb" "$root/debs/"
in_chroot "$root" apt-get update -qq
# What the checks below use, installed before the first snapshot so that only the packages and
# what they pull in are measured.
in_chroot "$root" apt-get install -y -qq --no-install-recommends xvfb x11-utils man-db >/dev/null

# Every path that either package holds, folders included; those that were there before (/usr,
# /usr/share/man, ...) must stay, the others must go with the purge.
packaged_paths() {
  local deb
  for deb in "$gui_deb" "$cli_deb"; do dpkg-deb --fsys-tarfile "$deb" | tar -t; done |
    sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort -u
}
existing() {
  local path
  while read -r path; do [ -e "$root$path" ] && echo "$path"; done
  return 0
}
packaged_paths >"$work/packaged"
existing <"$work/packaged" >"$work/before"

step "brelix-cli alone"
in_chroot "$root" apt-get install -y -qq "/debs/$(basename "$cli_deb")" >/dev/null
for package in libqt6gui6 libqt6widgets6; do
  ! in_chroot "$root" dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'ok installed' ||
    fail "installing brelix-cli installed $package"
done
file -b "$root/usr/bin/brelix-cli" | grep -q ', stripped' || fail "brelix-cli is not stripped"
bash "$here/check-hardening.sh" "$root/usr/bin/brelix-cli" || fail "brelix-cli lacks Debian's hardening"
module="$(find "$root/usr/lib" -path '*/brelix/settings.so')"
[ -n "$module" ] || fail "brelix-cli has no settings reader"
file -b "$module" | grep -q ', stripped' || fail "the settings reader is not stripped"
bash "$here/check-hardening.sh" "$module" || fail "the settings reader lacks Debian's hardening"
shown="$(in_chroot "$root" brelix-cli --version)"
[[ "$shown" =~ (^|[[:space:]])"$version"$ ]] || fail "brelix-cli --version shows '$shown', not $version"
printf 'Meet at the old mill, 9:30.\nBring both keys; tell no one!\n' >"$root/tmp/message.txt"
in_chroot "$root" env BRELIX_GROK='Owl&Lantern 7' BRELIX_KOD='Tue; 22/12' \
  brelix-cli encrypt -o /tmp/cipher.txt /tmp/message.txt
cat "$root/tmp/cipher.txt"
[ "$(wc -l <"$root/tmp/cipher.txt")" -eq 2 ] || fail "the cipher text does not keep the message's two lines"
! grep -q ' ' "$root/tmp/cipher.txt" || fail "the cipher text holds a space"
! grep -qF 'old mill' "$root/tmp/cipher.txt" || fail "the cipher text shows the message"
in_chroot "$root" env BRELIX_GROK='Owl&Lantern 7' BRELIX_KOD='Tue; 22/12' \
  sh -c 'brelix-cli decrypt </tmp/cipher.txt >/tmp/back.txt'
cmp "$root/tmp/message.txt" "$root/tmp/back.txt" || fail "decrypt does not give the message back"
# The same keys from a settings file, which brelix-cli reads through its settings reader.
mkdir -p "$root/root/.config/Brelix"
printf '[General]\nInitialGroupKey=Owl&Lantern 7\nInitialKeyOfTheDay="Tue; 22/12"\n' \
  >"$root/root/.config/Brelix/brelix.conf"
in_chroot "$root" env HOME=/root sh -c 'brelix-cli encrypt /tmp/message.txt >/tmp/cipher2.txt' ||
  fail "brelix-cli cannot read its settings file"
cmp "$root/tmp/cipher.txt" "$root/tmp/cipher2.txt" || fail "the keys of the settings file differ"
rm -r "$root/root/.config/Brelix"

step "brelix"
in_chroot "$root" apt-get install -y -qq "/debs/$(basename "$gui_deb")" >/dev/null
file -b "$root/usr/bin/brelix" | grep -q ', stripped' || fail "brelix is not stripped"
bash "$here/check-hardening.sh" "$root/usr/bin/brelix" || fail "brelix lacks Debian's hardening"
shown="$(in_chroot "$root" env QT_QPA_PLATFORM=offscreen brelix --version)"
[[ "$shown" =~ (^|[[:space:]])"$version"$ ]] || fail "brelix --version shows '$shown', not $version"
for program in brelix brelix-cli; do
  [ -f "$root/usr/share/bash-completion/completions/$program" ] || fail "no bash completion for $program"
  [ "$(in_chroot "$root" man -w "$program")" = "/usr/share/man/man1/$program.1.gz" ] ||
    fail "man does not find the page $program"
done
entry="$root/usr/share/applications/brelix.desktop"
[ -f "$entry" ] || fail "the desktop entry is not installed"
icon="$(sed -n 's/^Icon=//p' "$entry")"
for f in "/usr/share/icons/hicolor/scalable/apps/$icon.svg" "/usr/share/icons/hicolor/48x48/apps/$icon.png" \
  /usr/share/metainfo/org.brelix.Brelix.metainfo.xml; do
  [ -f "$root$f" ] || fail "$f is not installed"
done
page="$root/usr/share/brelix/brelix.html"
[ -f "$page" ] || fail "the page is not installed"
grep -q "default-src 'none'" "$page" || fail "the page has no Content-Security-Policy"
! grep -Eiq '<(script|link|img|iframe)[^>]* (src|href)=' "$page" || fail "the page refers to another file"
grep -q 'createBrelixEngine' "$page" || fail "the page holds no engine"
grep -q 'SPDX-License-Identifier: MIT' "$page" || fail "the page does not carry its licence"

# The desktop starts the window through the entry's Exec line: run it on a real X server.
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
in_chroot "$root" sh -c 'Xvfb :7 -nolisten tcp >/tmp/xvfb.log 2>&1 & echo $! >/tmp/xvfb.pid'
for _ in $(seq 50); do [ -e "$root/tmp/.X11-unix/X7" ] && break; sleep 0.2; done
in_chroot "$root" sh -c "DISPLAY=:7 QT_QPA_PLATFORM=xcb $exec_line >/tmp/window.log 2>&1 & echo \$! >/tmp/window.pid"
title='Brelix - Cypher Text encription & decription'
shown=no
for _ in $(seq 50); do
  if in_chroot "$root" xwininfo -display :7 -root -tree 2>/dev/null | grep -qF "\"$title\""; then
    shown=yes
    break
  fi
  sleep 0.2
done
kill "$(cat "$root/tmp/window.pid")" "$(cat "$root/tmp/xvfb.pid")" 2>/dev/null || true
[ "$shown" = yes ] || { cat "$root/tmp/window.log"; fail "the desktop entry's Exec shows no window"; }
echo "the window '$title' is shown"
sleep 1

step "purging"
in_chroot "$root" apt-get purge -y -qq brelix brelix-cli >/dev/null
in_chroot "$root" apt-get autoremove --purge -y -qq >/dev/null
for package in brelix brelix-cli; do
  ! in_chroot "$root" dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'ok installed' ||
    fail "$package is still installed after the purge"
done
existing <"$work/packaged" >"$work/after"
if ! diff -u "$work/before" "$work/after"; then
  fail "the purge leaves the paths above behind"
fi
left="$(cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./debs \) -prune \
  -o -iname '*brelix*' -print)"
[ -z "$left" ] || fail "left behind after the purge: $left"
echo "package-test.sh: $(basename "$cli_deb") and $(basename "$gui_deb") installed, tried and purged"
