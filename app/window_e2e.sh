#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# End-to-end test of the window in a real X server.
#
#   window_e2e.sh BRELIX BRELIX_CLI SCREENSHOT
#
# Starts its own Xvfb on a free display with openbox (without a window manager an X window never
# gets the keyboard focus), starts BRELIX, types a message, clicks New, Encript and Copy at the
# controls' places, reads the clipboard with xclip, deciphers the copied text with
# `BRELIX_CLI decrypt`, saves a screenshot to SCREENSHOT, pastes a cipher text that holds a NUL
# and copies it back, closes the window with Alt+F4 and checks that the program ended. Every process it started is ended on the way out.
set -euo pipefail

brelix=$1
cli=$2
screenshot=$3

# shellcheck source=app/e2e_support.sh
source "$(dirname "$0")/e2e_support.sh"
skip_unless_ready "$cli" Xvfb openbox xdotool xclip import

fail() {
  echo "FAIL: $*"
  if [ -n "${DISPLAY:-}" ]; then import -window root "$work/failure.png" 2>/dev/null &&
    cp "$work/failure.png" "${screenshot%.png}-failure.png" && echo "screen: ${screenshot%.png}-failure.png"; fi
  exit 1
}

# A settings folder of the test's own: the window and brelix-cli start from the shipped keys.
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset BRELIX_GROK BRELIX_KOD WAYLAND_DISPLAY

start_xvfb 1024 768
echo "display $DISPLAY"

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "openbox to manage the screen" test -e "$work/wm-ready"

QT_QPA_PLATFORM=xcb "$brelix" >"$work/brelix.log" 2>&1 &
brelix_pid=$!
pids+=($brelix_pid)
wait_for "the window" xdotool search --onlyvisible --name '^Brelix - Cypher Text encription & decription$'
window=$(xdotool search --onlyvisible --name '^Brelix - Cypher Text encription & decription$' | head -n1)
xdotool windowactivate --sync "$window"
wait_for "the window to take the focus" test "$(xdotool getactivewindow)" = "$window"

# The centre of a control, in window pixels: its panel's place plus its own, in twips / 15.
centre() {
  local frame_left=$1 left=$2 top=$3 width=$4 height=$5
  echo "$(((frame_left + left + width / 2) / 15)) $(((top + height / 2) / 15))"
}
click() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$window" $(centre "$@") click 1
  sleep 0.3
}
new_button="2160 3360 140 735 225"
encript_button="2160 2160 1445 975 360"
copy_button="2160 3360 1575 615 225"

message_line1="Meet at noon, by the bridge."
message_line2="Bring the ~ \`key\` & 42 maps!"

click $new_button  # empties the outgoing message and puts the focus there
xdotool type --delay 15 "$message_line1"
xdotool key Return
xdotool type --delay 15 "$message_line2"
click $encript_button
click $copy_button

targets=$(xclip -selection clipboard -o -t TARGETS)
for target in UTF8_STRING text/plain text/rtf text/richtext; do
  grep -qx "$target" <<<"$targets" || fail "clipboard offers no $target; it offers: $targets"
done
xclip -selection clipboard -o -t UTF8_STRING >"$work/plain"
xclip -selection clipboard -o -t text/rtf >"$work/rtf"
xclip -selection clipboard -o -t text/richtext >"$work/richtext"
[ -s "$work/plain" ] || fail "the clipboard's text is empty"
cmp -s "$work/plain" "$work/rtf" || fail "text/rtf differs from the plain text"
cmp -s "$work/plain" "$work/richtext" || fail "text/richtext differs from the plain text"
grep -q '{\\rtf' "$work/rtf" && fail "text/rtf carries an RTF header"
printf '%s\r\n%s' "$message_line1" "$message_line2" >"$work/message"
[ "$(tr -d '\r\n' <"$work/plain" | wc -c)" -eq "$(tr -d '\r\n' <"$work/message" | wc -c)" ] ||
  fail "the cipher text's length does not match the message's: $(cat "$work/plain")"

"$cli" decrypt --exact <"$work/plain" >"$work/deciphered" || fail "brelix-cli decrypt failed"
# The window edits grave accents into apostrophes; deciphering ends the message with a break.
printf '%s\r\n%s\r\n' "$message_line1" "${message_line2//\`/\'}" >"$work/expected"
cmp -s "$work/deciphered" "$work/expected" ||
  fail "brelix-cli decrypt gave '$(cat -A "$work/deciphered")', expected '$(cat -A "$work/expected")'"

# The window and brelix-cli produce the same cipher text for the same message and keys.
"$cli" encrypt --exact <"$work/message" >"$work/cli-cipher" || fail "brelix-cli encrypt failed"
cmp -s "$work/cli-cipher" "$work/plain" ||
  fail "brelix-cli encrypt gave '$(cat -A "$work/cli-cipher")', the window '$(cat -A "$work/plain")'"

sleep 0.3
import -window "$window" "$screenshot" || fail "no screenshot"
echo "screenshot: $screenshot"

# A NUL in a cipher text that another program put on the clipboard survives Paste and comes
# back, with what follows it, through Copy.
paste_button="2160 1260 1575 615 225"
printf 'Hi\0there' >"$work/nul-message"
"$cli" encrypt --exact <"$work/nul-message" >"$work/nul-cipher" || fail "brelix-cli encrypt failed"
xclip -selection clipboard -i "$work/nul-cipher"
click $paste_button
click $copy_button
xclip -selection clipboard -o -t UTF8_STRING >"$work/nul-copied"
cmp -s "$work/nul-cipher" "$work/nul-copied" ||
  fail "Paste then Copy gave '$(cat -A "$work/nul-copied")', expected '$(cat -A "$work/nul-cipher")'"

xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 300); do
  kill -0 "$brelix_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$brelix_pid" 2>/dev/null && fail "the window did not close on Alt+F4"
wait "$brelix_pid" || fail "brelix exited with status $?: $(cat "$work/brelix.log")"
echo "PASS: typed, enciphered, copied, deciphered by brelix-cli, pasted a NUL, closed"
