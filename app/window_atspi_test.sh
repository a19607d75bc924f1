#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# The window as a screen reader meets it, over AT-SPI.
#
#   window_atspi_test.sh [--given-display] BRELIX BRELIX_CLI [TEST...]
#
# Starts its own Xvfb, or with --given-display uses the X server of DISPLAY (xvfb-run's, for
# Debian's tests of the installed packages), with openbox (for the keyboard focus that F1 and
# the window's first focus need) and a session bus of its own (dbus-run-session), on which the
# bus launcher of at-spi2-core starts the accessibility bus and its registry;
# window_atspi_test.py then drives BRELIX (a program or a desktop entry) through pyatspi alone,
# running each TEST it names (WindowOverAtspi.test_starts_in_its_initial_state), or all. Works
# as root as well: the buses are the session's own. No Wayland compositor is needed: Qt speaks
# AT-SPI over D-Bus whatever the display.
set -euo pipefail

x_server=Xvfb
if [ "${1:-}" = --given-display ]; then
  x_server=
  shift
fi
brelix=$1
cli=$2
shift 2
here=$(dirname "$0")

# shellcheck source=app/e2e_support.sh
source "$here/e2e_support.sh"
skip_unless_ready "$cli" $x_server openbox dbus-run-session
skip_unless_atspi

fail() {
  echo "FAIL: $*"
  exit 1
}

# A settings folder of the test's own: the window and brelix-cli start from the shipped keys.
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset BRELIX_GROK BRELIX_KOD WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

if [ -n "$x_server" ]; then
  start_xvfb 1024 768
elif [ -z "${DISPLAY:-}" ]; then
  fail "--given-display, but DISPLAY is not set"
fi
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "openbox to manage the screen" test -e "$work/wm-ready"

dbus-run-session -- /usr/bin/python3 "$here/window_atspi_test.py" "$brelix" "$cli" -v "$@"
