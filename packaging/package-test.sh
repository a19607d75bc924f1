#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Builds the Debian package of Brelix, checks it with lintian, installs it, tries the installed
# programs, and removes it again.
#
#   packaging/package-test.sh [--yes] [--with-page] [BUILD_DIR]
#
# The browser page is checked when the build ships it (BRELIX_WEB_PAGE); --with-page fails
# when it does not.
#
# BUILD_DIR (argument, else the BUILD_DIR variable, else build/ in the repository) is a
# configured and built build folder.
#
# WARNING: this installs the package system-wide with apt-get (as root, through sudo when you
# are not root) and purges it at the end. It refuses to run unless CI=true or --yes is given,
# and it refuses to touch a machine where a package named brelix is already installed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

yes=no
with_page=no
build_arg=""
for arg in "$@"; do
  case "$arg" in
    --yes) yes=yes ;;
    --with-page) with_page=yes ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "package-test.sh: unknown option $arg" >&2; exit 2 ;;
    *) build_arg="$arg" ;;
  esac
done
if [ "$yes" != yes ] && [ "${CI:-}" != true ]; then
  echo "package-test.sh installs and removes the brelix package system-wide." >&2
  echo "Run it with --yes (or CI=true) if that is what you want." >&2
  exit 2
fi

build_dir="$(realpath -m "${build_arg:-${BUILD_DIR:-$root/build}}")"
if [ ! -f "$build_dir/CPackConfig.cmake" ]; then
  echo "package-test.sh: $build_dir is not a configured build folder (no CPackConfig.cmake)" >&2
  exit 2
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
fail() {
  echo "package-test.sh: FAIL: $*" >&2
  exit 1
}
step() {
  echo "== $*"
}

if dpkg-query -W -f='${Status}' brelix 2>/dev/null | grep -q 'ok installed'; then
  fail "a brelix package is already installed here; remove it first (apt-get purge brelix)"
fi

step "building the package"
out_dir="$build_dir/package"
rm -rf "$out_dir"
(cd "$build_dir" && cpack --config CPackConfig.cmake -G DEB -B "$out_dir")
debs=("$out_dir"/brelix_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single brelix_*.deb in $out_dir"
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
arch="$(dpkg-deb -f "$deb" Architecture)"
[ "$(basename "$deb")" = "brelix_${version}_${arch}.deb" ] || fail "unexpected package file name $(basename "$deb")"
echo "$deb"
dpkg-deb --info "$deb"

# The package's file list, without directories, is what must appear and then disappear again.
mapfile -t files < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|')
for program in /usr/bin/brelix /usr/bin/brelix-cli; do
  printf '%s\n' "${files[@]}" | grep -qx "$program" || fail "the package does not hold $program"
done
page_file=/usr/share/brelix/brelix.html
built_page="$(sed -n 's/^BRELIX_WEB_PAGE:FILEPATH=//p' "$build_dir/CMakeCache.txt")"
if [ -n "$built_page" ]; then
  printf '%s\n' "${files[@]}" | grep -qx "$page_file" || fail "the package does not hold $page_file"
elif [ "$with_page" = yes ]; then
  fail "the build ships no browser page (BRELIX_WEB_PAGE is empty; bash scripts/setup.sh web sets it)"
fi

step "lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"

step "installing"
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    echo "== removing the package after a failure"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brelix || true
  fi
}
trap cleanup EXIT
installed=yes
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
dpkg-query -W -f='${Status} ${Version}\n' brelix | grep -qx "install ok installed $version" \
  || fail "dpkg does not list brelix $version as installed"

step "trying the installed programs"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"; cleanup' EXIT
# The installed programs must not see this user's settings.
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"

for program in /usr/bin/brelix /usr/bin/brelix-cli; do
  described="$(file -b "$program")"
  [[ "$described" == *", stripped"* ]] || fail "$program is not stripped: $described"
done

bash "$here/check-hardening.sh" /usr/bin/brelix /usr/bin/brelix-cli ||
  fail "the installed programs lack the hardening of Debian's own builds"

completions="$(pkg-config --variable=completionsdir bash-completion 2>/dev/null ||
  echo /usr/share/bash-completion/completions)"
for program in brelix brelix-cli; do
  [ -f "$completions/$program" ] || fail "no bash completion for $program in $completions"
done

shown="$(/usr/bin/brelix-cli --version)"
echo "$shown"
[[ "$shown" =~ (^|[[:space:]])"$version"$ ]] || fail "brelix-cli --version shows '$shown', not $version"

printf 'Meet at the old mill, 9:30.\nBring both keys; tell no one!\n' >"$scratch/message.txt"
BRELIX_GROK='Owl&Lantern 7' BRELIX_KOD='Tue; 22/12' \
  /usr/bin/brelix-cli encrypt -o "$scratch/cipher.txt" "$scratch/message.txt"
cat "$scratch/cipher.txt"
[ "$(wc -l <"$scratch/cipher.txt")" -eq 2 ] || fail "the cipher text does not keep the message's two lines"
! grep -q ' ' "$scratch/cipher.txt" || fail "the cipher text holds a space"
! grep -qF 'old mill' "$scratch/cipher.txt" || fail "the cipher text shows the message"
BRELIX_GROK='Owl&Lantern 7' BRELIX_KOD='Tue; 22/12' \
  /usr/bin/brelix-cli decrypt <"$scratch/cipher.txt" >"$scratch/back.txt"
cmp "$scratch/message.txt" "$scratch/back.txt" || fail "decrypt does not give the message back"

# The desktop starts the window through the entry's Exec line: run that line, on Qt's offscreen
# platform since CI has no display, and expect the window still up when it is stopped.
entry=/usr/share/applications/brelix.desktop
[ -f "$entry" ] || fail "$entry is not installed"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
command -v "${exec_line%% *}" >/dev/null || fail "the desktop entry's command '${exec_line}' is not on PATH"
set +e
QT_QPA_PLATFORM=offscreen timeout 5 $exec_line >"$scratch/window.log" 2>&1
status=$?
set -e
[ "$status" -eq 124 ] || { cat "$scratch/window.log"; fail "the window ended by itself with status $status"; }

icon="$(sed -n 's/^Icon=//p' "$entry")"
for f in "/usr/share/icons/hicolor/scalable/apps/$icon.svg" "/usr/share/icons/hicolor/48x48/apps/$icon.png" \
  /usr/share/metainfo/org.brelix.Brelix.metainfo.xml; do
  [ -f "$f" ] || fail "$f is not installed"
done

if command -v man >/dev/null; then
  for page in brelix brelix-cli; do
    found="$(man -w "$page")" || fail "man does not find the page $page"
    [ "$found" = "/usr/share/man/man1/$page.1.gz" ] || fail "man finds $page at $found, not in the package"
  done
else
  echo "man is not installed here: the manual pages are not looked up"
fi

if [ -n "$built_page" ]; then
  # The page as built, one file that loads nothing and holds the engine.
  cmp "$built_page" "$page_file" || fail "$page_file is not the page $built_page"
  grep -q "default-src 'none'" "$page_file" || fail "$page_file has no Content-Security-Policy"
  ! grep -Eiq '<(script|link|img|iframe)[^>]* (src|href)=' "$page_file" \
    || fail "$page_file refers to another file"
  grep -q 'createBrelixEngine' "$page_file" || fail "$page_file holds no engine"
fi

step "removing"
as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brelix
installed=no
if dpkg-query -W -f='${Status}' brelix 2>/dev/null | grep -q 'ok installed'; then
  fail "brelix is still installed after the purge"
fi
left=()
for f in "${files[@]}"; do
  [ ! -e "$f" ] || left+=("$f")
done
[ "${#left[@]}" -eq 0 ] || fail "left behind after the purge: ${left[*]}"

echo "package-test.sh: $(basename "$deb") built, installed, tried and removed"
