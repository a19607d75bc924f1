#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Copy pressed over AT-SPI on a Wayland compositor, as automation or a screen reader's Press
action does it: no new input event comes with it. Run by window_wayland_atspi_test.sh inside the
compositor's session and a session bus of its own.

    window_wayland_atspi_test.py sway|weston BRELIX [--refocus COMMAND] [unittest options]

COMMAND (one word, or words joined by spaces) gives the window the keyboard focus back, for a
compositor that does not when a message box closes.

The compositor refuses the window the clipboard once another program has taken it since the
window's last input event, and weston also refuses a second Copy under one input event. The
window then says so in a message box and changes nothing, and Paste takes what other programs
copy afterwards, not the refused text.
"""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_atspi_test as atspi  # noqa: E402
from window_atspi_test import set_text, text_of, wait_until  # noqa: E402

REFUSED = "The cipher text did not reach the clipboard; press Copy again."
TITLE = "Brelix MessageBox"
# Whether the compositor refuses a second selection under the input event of the first: wlroots
# (sway) takes it, weston does not.
SAME_INPUT_REFUSED = {"sway": False, "weston": True}
COMPOSITOR = None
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

    def setUp(self):
        super().setUp()
        # The compositor answers only the window with the keyboard focus.
        self.wait_until_active()

    def wait_until_active(self):
        wait_until("the window to be active", lambda: "active" in atspi.states(self.window))

    def wait_until_settled(self):
        """wl-copy and wl-paste take the keyboard focus for a moment on weston, which hands it
        back when they have gone, and the clipboard's offer with it: news that the window
        cannot tell from the compositor's answer to a Copy. The window has been active for
        half a second on end before Copy is pressed."""
        active_since = []

        def settled():
            if "active" not in atspi.states(self.window):
                active_since.clear()
                return False
            if not active_since:
                active_since.append(time.monotonic())
            return time.monotonic() - active_since[0] >= 0.5

        wait_until("the window to stay active", settled)

    def boxes(self):
        return {name: text_of(self.control("text", name)) for name in atspi.START_TEXTS}

    def encipher(self, message):
        cypher = self.control("text", "Cypher Text")
        set_text(self.control("text", "Out Going Message"), message)
        before = text_of(cypher)
        self.press("Encript")
        return wait_until("the cipher text", lambda: text_of(cypher) not in (before, "") and
                          text_of(cypher))

    def focus_outgoing(self):
        # Copy moves the focus to Encript once the cipher text is on the clipboard, and only
        # then: from elsewhere, that move tells the press handled.
        outgoing = self.control("text", "Out Going Message")
        outgoing.queryComponent().grabFocus()
        wait_until("the focus in the outgoing message box",
                   lambda: "focused" in atspi.states(outgoing))
        return outgoing

    def copy_taken(self, cipher):
        self.focus_outgoing()
        self.press("Copy")
        wait_until("the focus on Encript",
                   lambda: "focused" in atspi.states(self.control("push button", "Encript")))
        self.assertEqual(self.windows(TITLE), [], "a Copy that reached the clipboard is not told")
        wait_until("the cipher text on the clipboard", lambda: clipboard() == cipher)
        self.last_taken = cipher

    def copy_answer(self):
        """Presses Copy and waits for the window's answer, read over AT-SPI alone (wl-paste
        would move weston's focus while the window waits for the compositor): "refused" when
        the message box shows, "taken" when the focus moves on to Encript."""
        encript = self.control("push button", "Encript")
        self.press("Copy")
        return wait_until("the window's answer to Copy", lambda: (
            "refused" if self.windows(TITLE) else
            "taken" if "focused" in atspi.states(encript) else None))

    def copy_refused(self, left_on_clipboard, provoke=None, attempts=10):
        """A Copy that the compositor refuses, told and changing nothing. `provoke`, where
        given, sets the refusal up before each press: under load weston may hand the window
        its focus back with a fresh input event first, and then takes the Copy, which must then
        be on the clipboard."""
        for _ in range(attempts):
            cipher = provoke() if provoke else None
            outgoing = self.focus_outgoing()
            before = self.boxes()
            if self.copy_answer() == "refused":
                break
            self.assertIsNotNone(provoke, "a Copy under one input event was taken")
            self.assertEqual(clipboard(), cipher, "a Copy told as taken is on the clipboard")
            if left_on_clipboard is None:  # what the window copied last
                self.last_taken = cipher
        else:
            self.fail(f"the compositor took each of {attempts} Copies: no refusal to tell")
        role, labels, _ = self.message_box(TITLE)
        self.assertIn(role, ("alert", "dialog"))
        self.assertEqual(labels, [REFUSED])
        self.close_message_box(TITLE)
        self.assertEqual(self.boxes(), before, "a refused Copy changes no box")
        if not REFOCUS:  # else the window has no focus at all once the box is closed
            self.wait_until_active()
            self.assertIn("focused", atspi.states(outgoing), "a refused Copy leaves the focus")
        self.assertEqual(clipboard(), self.last_taken if left_on_clipboard is None else
                         left_on_clipboard)
        self.assertTrue(self.process.poll() is None, "the window is still running")

    def paste_takes_a_later_copy(self):
        # A compositor tells only the focused window what is on offer; weston's kiosk shell
        # leaves the window unfocused once its message box is closed, until it is clicked.
        if REFOCUS:
            subprocess.run(REFOCUS, check=True)
            self.wait_until_active()
        later = "Copied later by another program"
        copy_from_another_program(later)
        self.press("Paste")
        cypher = self.control("text", "Cypher Text")
        wait_until("the later copy in the cipher text box", lambda: text_of(cypher) == later)

    def test_a_copy_after_another_programs_is_refused_and_told(self):
        # Nobody else has held the clipboard yet: this Copy reaches it.
        self.copy_taken(self.encipher("A first message."))
        # Another program takes the clipboard since the window's last input event: the
        # compositor refuses a Copy under that event, whatever it had taken before.
        messages = iter(f"Message number {n}." for n in range(2, 100))

        def another_programs_copy():
            copy_from_another_program("Taken by another program")
            self.wait_until_settled()
            return self.encipher(next(messages))
        self.copy_refused("Taken by another program", another_programs_copy)
        # What another program copies later is what Paste takes, not the refused cipher text.
        self.paste_takes_a_later_copy()

    def test_a_second_copy_under_one_input_event(self):
        first = self.encipher("A first message.")
        self.copy_taken(first)
        if SAME_INPUT_REFUSED[COMPOSITOR]:
            # weston keeps a copy of the content that it drops, and offers that: the cipher
            # text of the last Copy it took (under load, a fresh input event of its own can come
            # first, and weston then takes the next Copy too).
            messages = iter(f"Message number {n}." for n in range(2, 100))
            self.copy_refused(None, lambda: self.encipher(next(messages)))
            self.paste_takes_a_later_copy()
        else:
            self.copy_taken(self.encipher("A second message."))


def main():
    global COMPOSITOR, REFOCUS
    COMPOSITOR, atspi.BRELIX = sys.argv[1:3]
    rest = sys.argv[3:]
    if rest[:1] == ["--refocus"]:
        REFOCUS = rest[1].split()
        rest = rest[2:]
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
