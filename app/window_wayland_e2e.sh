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
#   - text that wl-copy puts there afterwards is what Paste takes (checked by a Copy), twice.
# sway refuses to run as root, so run as root the test starts the compositor and the Wayland
# programs as the unprivileged user brelix-e2e, which it creates when missing. Every process it
# started is ended on the way out.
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
test_user="brelix-e2e"
unset WAYLAND_DISPLAY SWAYSOCK
# shellcheck source=app/e2e_support.sh
source "$(dirname "$0")/e2e_support.sh"
skip_unless_ready "$cli" Xvfb wl-copy wl-paste xdotool "${tools[@]}"

fail() {
  echo "FAIL ($compositor): $*"
  for log in "$compositor" brelix; do
    if [ -s "$work/$log.log" ]; then
      echo "--- $log.log"
      tail -n 20 "$work/$log.log"
    fi
  done
  exit 1
}

# The programs that talk to the compositor run as its user, with nothing of the caller's
# environment but the sanitizers' settings.
runtime=$work/runtime
as_user=()
# Root in a user namespace that maps root alone (unshare -r, as reprotest builds in) cannot
# become any other user.
if [ "$(id -u)" -eq 0 ] && awk '{n += $3} END {exit !(n <= 1)}' /proc/self/uid_map; then
  echo "SKIP: root in a user namespace that maps no other user, and $compositor runs as one"
  exit 77
fi
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$test_user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      "$test_user" || fail "cannot create the user $test_user"
  fi
  # setpriv execs the program itself: the process started is the one that the cleanup ends.
  as_user=(setpriv --reuid="$test_user" --regid="$test_user" --init-groups --)
fi
mkdir -p "$work/home/config" "$runtime"
chmod 755 "$work"
chmod 700 "$runtime"
# The build folder may lie where that user cannot reach: the window runs from a copy.
cp "$brelix" "$work/brelix"
sanitizers=()
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  value=${!name:-}
  if [[ $value =~ suppressions=([^:]*) ]]; then
    cp "${BASH_REMATCH[1]}" "$work/$name.supp"
    value=${value/${BASH_REMATCH[1]}/$work/$name.supp}
  fi
  if [ -n "$value" ]; then sanitizers+=("$name=$value"); fi
done
if [ "${#as_user[@]}" -gt 0 ]; then chown -R "$test_user:" "$work"; fi

# Sets `session` to COMMAND... as the compositor's user runs it in the session.
session_command() {
  session=("${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$work/home"
    XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$runtime"
    ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} ${DISPLAY:+DISPLAY=$DISPLAY}
    ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY=$WAYLAND_DISPLAY} "${sanitizers[@]}" "$@")
}
in_session() {
  local session
  session_command "$@"
  "${session[@]}"
}
# The same in the background, the program's own process added to those ended on the way out.
start_in_session() {
  local session
  session_command "$@"
  "${session[@]}" &
  started=$!
  pids+=("$started")
}

screen_width=1024
screen_height=768
start_xvfb $screen_width $screen_height
echo "X display $DISPLAY"

title='Brelix - Cypher Text encription & decription'
# The window's size in pixels: its client area of 6840 x 4488 twips.
window_width=456
window_height=299

case $compositor in
  sway)
    # Borderless, the window at the output's top-left corner, which is the top-left corner of
    # sway's output window on the X screen.
    {
      echo 'xwayland disable'
      echo 'default_border none'
      echo 'default_floating_border none'
      echo "for_window [title=\"^$title\$\"] floating enable, move position 0 0"
      echo "exec touch $runtime/compositor-ready"
    } >"$work/sway.conf"
    start_in_session env WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
      sway --config "$work/sway.conf" >"$work/sway.log" 2>&1
    wait_for "sway to start" test -e "$runtime/compositor-ready"
    SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
    ;;
  weston)
    start_in_session weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so \
      --socket=wayland-brelix --width=$screen_width --height=$screen_height --idle-time=0 \
      >"$work/weston.log" 2>&1
    wait_for "weston to start" test -S "$runtime/wayland-brelix"
    ;;
esac
# sway names its Wayland socket itself: wayland-1 or the next free one.
socket=
for candidate in "$runtime"/wayland-*; do
  if [ -S "$candidate" ]; then socket=$(basename "$candidate") && break; fi
done
[ -n "$socket" ] || fail "$compositor made no Wayland socket"
WAYLAND_DISPLAY=$socket

# A clipboard owner that does not answer would hold wl-paste for ever.
clipboard_types() { in_session timeout 10 wl-paste --list-types; }
clipboard_as() { in_session timeout 10 wl-paste --no-newline --type "$1"; }
clipboard_holds() { clipboard_as text/plain | cmp -s - "$1"; }
# Brelix's own content is the one that offers rich text.
clipboard_is_brelix() { clipboard_types | grep -qxF text/rtf; }

# Another program owns the clipboard before Brelix copies anything.
printf 'OLD' >"$work/old"
in_session wl-copy <"$work/old"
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
for note in 'Second note' 'Third note, later'; do
  printf '%s' "$note" | "$cli" encrypt --exact >"$work/other"
  in_session wl-copy <"$work/other"
  wait_for "wl-copy to own the clipboard" clipboard_holds "$work/other"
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
