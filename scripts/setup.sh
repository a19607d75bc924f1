#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# One entry point for setting up, building, running and testing Brelix on Debian 12 or 13.
#
#   scripts/setup.sh run       install what is missing, build, start the program
#   scripts/setup.sh test      install what is missing, build (the page too), run every test
#   scripts/setup.sh sanitize  the same in build-asan, with AddressSanitizer and
#                              UndefinedBehaviorSanitizer: any finding fails a test
#   scripts/setup.sh tsan      the engine's tests (the stream and the ordered writer among them)
#                              and brelix-cli's in build-tsan, with ThreadSanitizer: any report
#                              fails a test
#   scripts/setup.sh web       build the browser page build-web/brelix.html and the hosted site
#                              build-web/site/ with emscripten, then the main build with the page
#                              (which ships it), and run the browser tests in every engine
#   scripts/setup.sh fuzz      build the libFuzzer targets with clang in build-fuzz and run each
#                              from its seed corpus for FUZZ_SECONDS (default 60); any finding
#                              fails, and its input is kept in build-fuzz/findings/
#   scripts/setup.sh clang     the whole tree built with clang in build-clang, and its tests
#   scripts/setup.sh package   (root) build the Debian packages for Debian 12 and 13 with sbuild,
#                              the tests on, into build-deb/; lint them (lintian --pedantic),
#                              check the build logs (blhc), install, upgrade and purge them
#                              (piuparts), test them installed (autopkgtest); build them twice
#                              more to check that they are reproducible to the byte (reprotest);
#                              and cross-build them for arm64, with the engine's, settings' and
#                              CLI tests under qemu-user
#
# BUILD_DIR (default: build) chooses the build folder of run and test.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build_dir="${BUILD_DIR:-$root/build}"
jobs="$(nproc)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'
}

# apt has a version of it to install. Its policy is read in the C locale (the words are
# translated) and to the end (under pipefail, a grep -q that quits early would fail it).
installable() {
  LC_ALL=C apt-cache policy "$1" 2>/dev/null | grep '^  Candidate: [^(]' >/dev/null
}

# Sets missing to the packages of packages.txt not installed yet. Of a line "a | b" the first that
# is installed or can be installed is the one wanted; a line none of which apt knows fails.
find_missing() {
  local line names pkg status=0
  missing=()
  while read -r line <&3; do
    read -ra names <<<"${line//|/ }"
    for pkg in "${names[@]}" ''; do
      if [ -z "$pkg" ]; then
        echo "setup.sh: none of '$line' can be installed (scripts/packages.txt)" >&2
        status=1
      elif installed "$pkg"; then
        break
      elif installable "$pkg"; then
        # Once only, where two lines come to the same package (Debian 12's fonts-liberation).
        [[ " ${missing[*]} " == *" $pkg "* ]] || missing+=("$pkg")
        break
      fi
    done
  done 3< <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/packages.txt")
  return "$status"
}

install_packages() {
  local missing
  # Before its first update, a fresh system's apt may know none of them.
  find_missing 2>/dev/null && [ "${#missing[@]}" -eq 0 ] && return 0
  as_root apt-get update -qq
  find_missing
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    # The page's test starts nginx itself, on a loopback port; the system web server that the
    # package starts on port 80 is of no use to it and no business of this script.
    if [[ " ${missing[*]} " =~ " nginx"(-light)?" " ]] && [ -d /run/systemd/system ]; then
      echo "setup.sh: nginx is only for the page's tests; turning its system service off"
      as_root systemctl disable --now nginx.service || true
    fi
  fi
}

# The page's browser tests take axe-core and puppeteer-core from npm (Debian has neither), at the
# versions of the committed web/package-lock.json. Debian's npm comes only where no npm is on
# PATH already: a Node.js from elsewhere brings its own.
install_node_modules() {
  if ! command -v npm >/dev/null; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
  fi
  npm ci --prefix "$root/web" --ignore-scripts --no-audit --no-fund --loglevel=error
}

# Every build folder is configured from a preset of CMakePresets.json (web/CMakePresets.json for
# the page), which IDEs read as well.
build() {
  cmake -S "$root" --preset release -B "$build_dir" "$@"
  cmake --build "$build_dir" -j "$jobs"
}

# Everything a test needs is installed above, so a test that skips for want of a tool is a
# fault of this script's list.
run_tests() {
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
  if ! "$root/cmake/skipped-tests.sh" "$build_dir"; then
    echo "setup.sh: the tests above were skipped, though scripts/packages.txt should give them all" >&2
    return 1
  fi
}

# A finding stops the program at once, with a stack; LeakSanitizer runs at every exit.
sanitizer_environment() {
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
}

sanitize() {
  local dir="$root/build-asan"
  cmake -S "$root" --preset asan
  cmake --build "$dir" -j "$jobs"
  sanitizer_environment
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# The tests that ThreadSanitizer has something to watch in: the threads of the streaming form
# and brelix-cli's (the test preset chooses them). A report ends the program and fails its test.
thread_sanitize() {
  local dir="$root/build-tsan"
  cmake -S "$root" --preset tsan
  cmake --build "$dir" -j "$jobs"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
  (cd "$root" && ctest --preset tsan -j "$jobs")
}

clang_build() {
  local dir="$root/build-clang"
  cmake -S "$root" --preset clang
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

fuzz() {
  local dir="$root/build-fuzz" seconds="${FUZZ_SECONDS:-60}" failed=()
  cmake -S "$root" --preset fuzz
  cmake --build "$dir" -j "$jobs" --target brelix_fuzzers
  sanitizer_environment
  for seeds in "$root"/fuzz/corpus/*/; do
    local name findings work
    name="$(basename "$seeds")"
    findings="$dir/findings/$name"
    # New inputs go to a scratch folder: the committed seeds stay as they are.
    work="$dir/corpus/$name"
    mkdir -p "$findings" "$work"
    echo "== $name: ${seconds}s"
    if ! "$dir/fuzz/$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds"; then
      echo "== $name: finding kept in $findings/ (replay: $dir/fuzz/$name <file>)" >&2
      failed+=("$name")
    fi
  done
  if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzz: findings in ${failed[*]}" >&2
    return 1
  fi
}

web_dir="$root/build-web"

build_page() {
  cmake -S "$root/web" --preset web
  cmake --build "$web_dir" -j "$jobs"
}

web() {
  build_page
  # The browser tests check the page against brelix-cli, and the package ships the page.
  build -DBRELIX_WEB_PAGE="$web_dir/brelix.html"
  ctest --test-dir "$build_dir" --output-on-failure -L web
  echo "The page: $web_dir/brelix.html; the hosted site, to copy to a web server: $web_dir/site/"
  (cd "$web_dir" && sha256sum brelix.html site/index.html site/sw.js)
}

# One release's packages: built with sbuild (tests on, lintian), installed, upgraded and purged
# by piuparts, and tested as installed by autopkgtest. Debian 12's packages are upgraded from the
# previous release's, built first.
package_release() {
  local release=$1 out=$2 previous=${3:-}
  # Called where a failure is caught (set -e does not act there), so each step says so itself.
  as_root bash "$root/packaging/sbuild.sh" "$release" "$out/$release" || return 1
  as_root bash "$root/packaging/piuparts.sh" "$release" "$out/$release" $previous || return 1
  as_root bash "$root/packaging/autopkgtest.sh" "$release" "$out/$release" || return 1
}

package() {
  local out="$root/build-deb" previous_version
  previous_version="$(dpkg-parsechangelog -l "$root/debian/changelog" --offset 1 --count 1 -S Version)"
  mkdir -p "$out"
  as_root env DEB_BUILD_OPTIONS=nocheck bash "$root/packaging/sbuild.sh" bookworm "$out/previous" \
    "$(cd "$root" && source packaging/debian-lib.sh && release_commit "$previous_version")"
  # One release after the other: a few thread tests rely on the machine not being overloaded.
  package_release bookworm "$out" "$out/previous" || return 1
  package_release trixie "$out" || return 1
  as_root bash "$root/packaging/reprotest.sh" "$root/build-reproducible"
  as_root env BRELIX_HOST_ARCH=arm64 bash "$root/packaging/sbuild.sh" bookworm "$out/bookworm-arm64"
}

main_program() {
  if [ -x "$build_dir/app/brelix" ]; then echo "$build_dir/app/brelix"; else echo "$build_dir/cli/brelix-cli"; fi
}

case "${1:-}" in
  run)
    shift
    install_packages
    build
    # Without a display Qt can only abort; say what was built and where to start it instead.
    if [ -x "$build_dir/app/brelix" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
      echo "setup.sh: built; no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
      echo "setup.sh: start $build_dir/app/brelix from a desktop session, or use $build_dir/cli/brelix-cli." >&2
      exit 1
    fi
    exec "$(main_program)" "$@"
    ;;
  test)
    install_packages
    install_node_modules
    # Every test includes the browser tests of the page, which the main build then ships.
    build_page
    build -DBRELIX_WEB_PAGE="$web_dir/brelix.html"
    run_tests
    ;;
  sanitize)
    install_packages
    sanitize
    ;;
  tsan)
    install_packages
    thread_sanitize
    ;;
  fuzz)
    install_packages
    fuzz
    ;;
  web)
    install_packages
    install_node_modules
    web
    ;;
  package)
    install_packages
    package
    ;;
  clang)
    install_packages
    clang_build
    ;;
  install-packages) install_packages ;;
  build) shift; install_packages; build "$@" ;;
  *)
    echo "usage: $0 run|test|sanitize|tsan|clang|fuzz|web|package|install-packages|build" >&2
    exit 2
    ;;
esac
