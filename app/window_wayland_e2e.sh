#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# End-to-end test of the window's clipboard on a real Wayland compositor.
#
#   window_wayland_e2e.sh sway|weston BRELIX BRELIX_CLI
#
# Starts its own Xvfb and the compositor nested in it (sway: WLR_BACKENDS=x11,
# WLR_RENDERER=pixman; weston: its x11 backend with the pixman renderer and the kiosk shell),
# starts BRELIX on Qt's Wayland platform, clicks through the compositor's output window with
# xdotool, and reads and writes the clipboard with wl-copy and wl-paste:
#   - another program owns the clipboard first; Encript and Copy then make Brelix its owner,
#     and every type on offer holds exactly the cipher text, which brelix-cli deciphers;
#   - text that wl-copy puts there afterwards is what Paste takes (checked by a Copy), six
#     times, with Paste clicked as soon as wl-copy returns.
# As root, the compositor and the Wayland programs run as an unprivileged user
# (wayland_support.sh). Every process it started is ended on the way out.
set -euo pipefail

compositor=$1
brelix=$2
cli=$3

case $compositor in
  sway) tools=(sway swaymsg jq) ;;
  weston) tools=(weston import) ;;
  *)
    echo "usage: $0 sway|weston BRELIX BRELIX_CLI" >&2
    exit 2
    ;;
esac
# shellcheck source=app/e2e_support.sh
source "$(dirname "$0")/e2e_support.sh"
# shellcheck source=app/wayland_support.sh
source "$(dirname "$0")/wayland_support.sh"
skip_unless_ready "$cli" Xvfb wl-copy wl-paste xdotool "${tools[@]}"

wayland_session "$brelix"
hand_over_work
start_compositor
# The window's size in pixels: its client area of 6840 x 4488 twips.
window_width=456
window_height=299

# Brelix's own content is the one that offers rich text.
clipboard_is_brelix() { clipboard_types | grep -qxF text/rtf; }

# Another program copies FILE. Without wlr-data-control, wl-copy takes the keyboard with a
# surface of its own, which weston's kiosk shell puts in front of the window; the child that
# wl-copy leaves behind to serve the text sends the end of that surface only once it runs, and
# until weston has it a click goes to that surface and is lost to the window. The child has
# sent all it has once it waits in poll for the compositor's next event.
copy_from_another_program() {
  in_session wl-copy <"$1"
  if [ "$compositor" = weston ]; then
    wait_for "wl-copy's requests to reach weston" every_wl_copy_waits
  fi
}
every_wl_copy_waits() {
  local comm process name where
  for comm in /proc/[0-9]*/comm; do
    name='' where=''
    read -r name <"$comm" 2>/dev/null || continue
    [ "$name" = wl-copy ] || continue
    process=${comm%/comm}
    # Only this session's: other sessions may run wl-copy meanwhile.
    grep -qzxF "XDG_RUNTIME_DIR=$runtime" "$process/environ" 2>/dev/null || continue
    # A kernel that hides where a process waits shows 0, and then the click is not held.
    read -r where <"$process/wchan" 2>/dev/null || true
    case $where in
      *poll* | 0 | '') ;;
      *) return 1 ;;
    esac
  done
}

# Another program owns the clipboard before Brelix copies anything.
printf 'OLD' >"$work/old"
copy_from_another_program "$work/old"
wait_for "wl-copy to own the clipboard" clipboard_holds "$work/old"

# Under the sanitizers, leaks go unchecked here, and only here: Qt 6.4's Wayland platform never
# frees the data sources of the clipboard and the content handed to them, and their stacks end
# in system libraries that LeakSanitizer cannot follow. Brelix's own code is checked for leaks
# by the offscreen and X11 tests.
start_in_session env ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0} \
  QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1 "$work/brelix" >"$work/brelix.log" 2>&1
brelix_pid=$started

case $compositor in
  sway)
    window_node() {
      in_session swaymsg -t get_tree |
        jq -e --arg title "$title" '.. | objects | select(.name? == $title and .visible and .focused)'
    }
    wait_for "the window, shown and focused" window_node
    read -r origin_x origin_y < <(window_node | jq -r '"\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"')
    ;;
  weston)
    # weston's output window fills the X screen's top-left corner. Its kiosk shell centres a
    # window of fixed size on the black output (weston 10), or has it fill the output, which
    # Qt 6.8 does with the face at the top-left corner (weston 14). The window is up once the
    # black of the empty output gives way to its face (or the space beside it) at the centre.
    black_at() { import -window root -crop "1x1+$1+$2" txt:- | grep -qi '#000000'; }
    centred_x=$(((screen_width - window_width) / 2))
    centred_y=$(((screen_height - window_height) / 2))
    face_shown() { ! black_at $((centred_x + 4)) $((centred_y + window_height - 4)); }
    wait_for "the window's face on the screen" face_shown
    sleep 0.5
    if black_at 4 4; then
      origin_x=$centred_x origin_y=$centred_y
    else
      origin_x=0 origin_y=0
    fi
    ;;
esac
echo "window at $origin_x,$origin_y"

# The centre of a control, in screen pixels: its panel's place plus its own, in twips / 15.
click() {
  local frame_left=$1 left=$2 top=$3 width=$4 height=$5
  xdotool mousemove $((origin_x + (frame_left + left + width / 2) / 15)) \
    $((origin_y + (top + height / 2) / 15)) click 1
  sleep 0.4
}
paste_button="2160 1260 1575 615 225"
encript_button="2160 2160 1445 975 360"
copy_button="2160 3360 1575 615 225"

# The window's start text, enciphered under the shipped keys.
printf 'Enter your message here.' | "$cli" encrypt --exact >"$work/cipher" || fail "brelix-cli encrypt failed"
click $encript_button
click $copy_button

wait_for "Brelix to own the clipboard" clipboard_is_brelix
types=$(clipboard_types)
echo "offered: $(tr '\n' ' ' <<<"$types")"
for type in 'text/plain;charset=utf-8' text/plain text/rtf text/richtext; do
  grep -qxF "$type" <<<"$types" || fail "the clipboard offers no $type"
done
while read -r type; do
  case $type in
    text/plain | 'text/plain;charset=utf-8' | UTF8_STRING | STRING | TEXT | text/rtf | text/richtext) ;;
    *) fail "the clipboard offers $type, which is no text type" ;;
  esac
  clipboard_as "$type" >"$work/offered" || fail "wl-paste -t $type failed"
  cmp -s "$work/offered" "$work/cipher" ||
    fail "$type holds '$(cat -A "$work/offered")', not the cipher text '$(cat -A "$work/cipher")'"
done <<<"$types"

in_session timeout 10 wl-paste | "$cli" decrypt >"$work/deciphered" || fail "wl-paste | brelix-cli decrypt failed"
printf 'Enter your message here.\n' | cmp -s - "$work/deciphered" ||
  fail "wl-paste | brelix-cli decrypt gave '$(cat -A "$work/deciphered")'"

# Paste takes what another program copied after Brelix's own Copy; Copy shows what it took.
# wl-copy returns once the compositor has its copy, and the news of it (the end of Brelix's
# ownership, the new offer) is then on its way to the window: a Paste clicked at once must
# still take wl-copy's text, never the window's own. No wl-paste comes between, whose surface
# could take the click on weston as wl-copy's does.
for note in 'Second note' 'Third note, later' 'Fourth' 'Fifth note' 'Sixth' 'Seventh note'; do
  printf '%s' "$note" | "$cli" encrypt --exact >"$work/other"
  copy_from_another_program "$work/other"
  click $paste_button
  click $copy_button
  wait_for "Brelix to copy again" clipboard_is_brelix
  clipboard_as 'text/plain;charset=utf-8' >"$work/offered"
  cmp -s "$work/offered" "$work/other" ||
    fail "after Paste of '$(cat "$work/other")' and Copy, the clipboard holds '$(cat -A "$work/offered")'"
done

# Closed as the user closes it where the compositor lets a script do so, asked again every 2 s
# for up to a minute on a busy machine; weston's kiosk shell has no way, and there the program
# is ended.
for n in $(seq 0 599); do
  kill -0 "$brelix_pid" 2>/dev/null || break
  if ((n % 20 == 0)); then
    if [ "$compositor" = sway ]; then
      in_session swaymsg "[title=\"^$title\$\"] kill" >/dev/null || true
    else
      kill "$brelix_pid"
    fi
  fi
  sleep 0.1
done
kill -0 "$brelix_pid" 2>/dev/null && fail "the window did not close"
if [ "$compositor" = sway ]; then
  wait "$brelix_pid" || fail "brelix exited with status $?"
fi
echo "PASS ($compositor): Copy over another owner, every type the cipher text, wl-paste | brelix-cli decrypt, Paste of later copies"
