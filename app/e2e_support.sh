# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# What the end-to-end tests of the built programs share; sourced by them. The test defines
# fail(), which reports and exits.
#
#   work        a scratch folder of the test's own, removed on the way out
#   pids        the processes the test started; each is ended on the way out, the last first
#   wait_for    WHAT COMMAND...: waits until COMMAND succeeds, or fails naming WHAT
#   start_xvfb  starts an X server of the test's own on a free display and exports DISPLAY
#   skip_unless_ready CLI TOOL...: exits with CTest's skip code 77, and says why, unless the
#               built brelix-cli CLI and every TOOL are there
#   skip_unless_atspi: the same unless the accessibility bus and pyatspi are there

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

skip_unless_ready() {
  local cli=$1 tool
  shift
  if [ ! -x "$cli" ]; then
    echo "SKIP: brelix-cli is not built ($cli)"
    exit 77
  fi
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/packages.txt)"; exit 77; }
  done
}

skip_unless_atspi() {
  [ -x /usr/libexec/at-spi-bus-launcher ] ||
    { echo "SKIP: at-spi2-core is not installed (scripts/packages.txt)"; exit 77; }
  # Debian's own Python, the one that python3-pyatspi is installed for.
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "SKIP: python3-pyatspi is not installed (scripts/packages.txt)"; exit 77; }
}

# Up to 30 s: a sanitizer build on a loaded machine answers slowly.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

# start_xvfb WIDTH HEIGHT
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  wait_for "Xvfb to choose a display" test -s "$work/display"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}
