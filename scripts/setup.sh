#!/usr/bin/env bash
# One entry point for setting up, building, running and testing Brelix on Debian 12.
#
#   scripts/setup.sh run    install what is missing, build, start the program
#   scripts/setup.sh test   install what is missing, build, run every test
#
# BUILD_DIR (default: build) chooses the build folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build_dir="${BUILD_DIR:-$root/build}"
jobs="$(nproc)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local wanted missing=()
  wanted=$(grep -v '^[[:space:]]*#' "$here/packages.txt" | awk 'NF {print $1}')
  for pkg in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBRELIX_WERROR=ON "$@"
  cmake --build "$build_dir" -j "$jobs"
}

run_tests() {
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
}

main_program() {
  if [ -x "$build_dir/app/brelix" ]; then echo "$build_dir/app/brelix"; else echo "$build_dir/cli/brelix-cli"; fi
}

case "${1:-}" in
  run)
    shift
    install_packages
    build
    exec "$(main_program)" "$@"
    ;;
  test)
    install_packages
    build
    run_tests
    ;;
  install-packages) install_packages ;;
  build) shift; install_packages; build "$@" ;;
  *)
    echo "usage: $0 run|test|install-packages|build" >&2
    exit 2
    ;;
esac
