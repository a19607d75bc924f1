#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# Copy pressed over AT-SPI on a real Wayland compositor, with no new input event.
#
#   window_wayland_atspi_test.sh sway|weston BRELIX BRELIX_CLI
#
# Starts its own Xvfb, the compositor nested in it (wayland_support.sh) and, in the compositor's
# session, a session bus of its own (dbus-run-session), on which the bus launcher of at-spi2-core
# starts the accessibility bus; window_wayland_atspi_test.py then starts BRELIX on Qt's Wayland
# platform, drives it through pyatspi and copies through wl-copy. Every process it started is
# ended on the way out.
set -euo pipefail

compositor=$1
brelix=$2
cli=$3
here=$(dirname "$0")

case $compositor in
  sway | weston) ;;
  *)
    echo "usage: $0 sway|weston BRELIX BRELIX_CLI" >&2
    exit 2
    ;;
esac
# shellcheck source=app/e2e_support.sh
source "$here/e2e_support.sh"
# shellcheck source=app/wayland_support.sh
source "$here/wayland_support.sh"
refocus=()
if [ "$compositor" = weston ]; then
  # A click at the screen's centre lands on the window, centred there (weston 10) or filling the
  # output (weston 14); weston's kiosk shell gives the focus back no other way.
  refocus=(--refocus "xdotool mousemove $((screen_width / 2)) $((screen_height / 2)) click 1")
  skip_unless_ready "$cli" xdotool
fi
skip_unless_ready "$cli" Xvfb wl-copy wl-paste dbus-run-session "$compositor"
skip_unless_atspi

wayland_session "$brelix"
cp "$here/window_atspi_test.py" "$here/window_wayland_atspi_test.py" "$work/"
hand_over_work
start_compositor

# Under the sanitizers, leaks go unchecked, as in window_wayland_e2e.sh: Qt 6.4's Wayland
# platform never frees the clipboard's data sources.
session_env=(QT_WAYLAND_DISABLE_WINDOWDECORATION=1
  ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0})
in_session dbus-run-session -- /usr/bin/python3 "$work/window_wayland_atspi_test.py" \
  "$compositor" "$work/brelix" "${refocus[@]}" -v || fail "the window over AT-SPI on $compositor"
echo "PASS ($compositor): a Copy pressed over AT-SPI and refused is told, and Paste takes a later copy"
