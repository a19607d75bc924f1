#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Copy pressed over AT-SPI on a Wayland compositor, as automation or a screen reader's Press
action does it: no new input event comes with it. Run by window_wayland_atspi_test.sh inside the
compositor's session and a session bus of its own.

    window_wayland_atspi_test.py BRELIX [--refocus COMMAND] [unittest options]

COMMAND (one word, or words joined by spaces) gives the window the keyboard focus back, for a
compositor that does not when a message box closes.

The compositor refuses the window the clipboard once another program has taken it since the
window's last input event. The window then says so in a message box and changes nothing, and
Paste takes what other programs copy afterwards, not the refused text.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_atspi_test as atspi  # noqa: E402
from window_atspi_test import set_text, text_of, wait_until  # noqa: E402

REFUSED = "The cipher text did not reach the clipboard; press Copy again."
TITLE = "Brelix MessageBox"
REFOCUS = None


def clipboard():
    # A clipboard owner that does not answer would hold wl-paste for ever.
    done = subprocess.run(["timeout", "10", "wl-paste", "--no-newline", "--type", "text/plain"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode("utf-8", "replace")


def copy_from_another_program(text):
    # wl-copy leaves a process behind that serves the text: it must not hold our pipes.
    subprocess.run(["wl-copy", "--", text], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(f"wl-copy to own the clipboard with {text!r}", lambda: clipboard() == text)


class CopyOverAtspiOnWayland(atspi.BrelixOverAtspi):
    PLATFORM = "wayland"

    def boxes(self):
        return {name: text_of(self.control("text", name)) for name in atspi.START_TEXTS}

    def test_a_refused_copy_is_told_and_paste_takes_the_later_copy(self):
        # The compositor answers only the window with the keyboard focus.
        wait_until("the window to be active", lambda: "active" in atspi.states(self.window))
        cypher = self.control("text", "Cypher Text")

        # Nobody else has held the clipboard yet: this Copy reaches it.
        start_cypher = text_of(cypher)
        self.press("Encript")
        first = wait_until("the cipher text", lambda: text_of(cypher) != start_cypher and
                           text_of(cypher))
        self.press("Copy")
        wait_until("the first cipher text on the clipboard", lambda: clipboard() == first)
        self.assertEqual(self.windows(TITLE), [], "a Copy that reached the clipboard is not told")

        # Another program takes the clipboard; a Copy with no new input event since is refused.
        copy_from_another_program("Taken by another program")
        # wl-copy and wl-paste take the focus for a moment on some compositors: the window has
        # it back before Copy is pressed, so that the compositor's answer is the only news.
        wait_until("the window to be active", lambda: "active" in atspi.states(self.window))
        set_text(self.control("text", "Out Going Message"), "A second message.")
        self.press("Encript")
        wait_until("the second cipher text", lambda: text_of(cypher) not in (first, ""))
        before = self.boxes()
        self.press("Copy")
        role, labels, _ = self.message_box(TITLE)
        self.assertIn(role, ("alert", "dialog"))
        self.assertEqual(labels, [REFUSED])
        self.close_message_box(TITLE)
        self.assertEqual(self.boxes(), before, "a refused Copy changes no box")
        self.assertEqual(clipboard(), "Taken by another program")

        # What another program copies later is what Paste takes, not the refused cipher text.
        # A compositor tells only the focused window what is on offer; weston's kiosk shell
        # leaves the window unfocused once its message box is closed, until it is clicked.
        if REFOCUS:
            subprocess.run(REFOCUS, check=True)
            wait_until("the window to be active again", lambda: "active" in atspi.states(self.window))
        later = "Copied later by another program"
        copy_from_another_program(later)
        self.press("Paste")
        wait_until("the later copy in the cipher text box", lambda: text_of(cypher) == later)
        self.assertTrue(self.process.poll() is None, "the window is still running")


def main():
    global REFOCUS
    atspi.BRELIX = sys.argv[1]
    rest = sys.argv[2:]
    if rest[:1] == ["--refocus"]:
        REFOCUS = rest[1].split()
        rest = rest[2:]
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
