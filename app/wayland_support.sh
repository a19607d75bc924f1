# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
# What the window's tests on a Wayland compositor share; sourced after e2e_support.sh by a test
# that has set `compositor` (sway or weston).
#
#   fail MESSAGE            reports, with the end of the compositor's and the window's logs
#   wayland_session BRELIX  prepares the session's user and folders and copies BRELIX to
#                           $work/brelix; skips with 77 as root in a user namespace that maps no
#                           other user
#   start_compositor        starts Xvfb and the compositor nested in it (sway: WLR_BACKENDS=x11,
#                           WLR_RENDERER=pixman; weston: its x11 backend with the pixman renderer
#                           and the kiosk shell) and exports WAYLAND_DISPLAY
#   in_session CMD...       runs CMD as the compositor's user, in the session
#   start_in_session CMD... the same in the background: `started` is its process, ended on the
#                           way out
#   clipboard_types, clipboard_as TYPE, clipboard_holds FILE: the clipboard through wl-paste
#
# sway refuses to run as root, so run as root the compositor and the Wayland programs run as the
# unprivileged user brelix-e2e, which is created when missing.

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

test_user="brelix-e2e"
unset WAYLAND_DISPLAY SWAYSOCK
title='Brelix - Cypher Text encription & decription'
screen_width=1024
screen_height=768

# The programs that talk to the compositor run as its user, with nothing of the caller's
# environment but the sanitizers' settings and what the test adds to `session_env`.
runtime=$work/runtime
as_user=()
session_env=()
wayland_session() {
  local brelix=$1 name value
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
}

# Gives the session's user the whole of $work; run once everything is in place there.
hand_over_work() {
  if [ "${#as_user[@]}" -gt 0 ]; then chown -R "$test_user:" "$work"; fi
}

# Sets `session` to COMMAND... as the compositor's user runs it in the session.
session_command() {
  session=("${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$work/home"
    XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$runtime"
    ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} ${DISPLAY:+DISPLAY=$DISPLAY}
    ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY=$WAYLAND_DISPLAY} "${sanitizers[@]}" "${session_env[@]}"
    "$@")
}
in_session() {
  local session
  session_command "$@"
  "${session[@]}"
}
start_in_session() {
  local session
  session_command "$@"
  "${session[@]}" &
  started=$!
  pids+=("$started")
}

start_compositor() {
  local candidate socket=
  start_xvfb $screen_width $screen_height
  echo "X display $DISPLAY"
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
  for candidate in "$runtime"/wayland-*; do
    if [ -S "$candidate" ]; then socket=$(basename "$candidate") && break; fi
  done
  [ -n "$socket" ] || fail "$compositor made no Wayland socket"
  WAYLAND_DISPLAY=$socket
}

# A clipboard owner that does not answer would hold wl-paste for ever.
clipboard_types() { in_session timeout 10 wl-paste --list-types; }
clipboard_as() { in_session timeout 10 wl-paste --no-newline --type "$1"; }
clipboard_holds() { clipboard_as text/plain | cmp -s - "$1"; }
