#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""The window as a screen reader meets it: every check goes through AT-SPI (pyatspi), as Orca's
would. Run by window_atspi_test.sh inside a session bus of its own and an X server.

    window_atspi_test.py BRELIX BRELIX_CLI [unittest options]

BRELIX is the program, or a desktop entry (a file named *.desktop) whose Exec line then starts
the window as a desktop would. Unittest's own test names pick checks, such as the start-up
state alone (WindowOverAtspi.test_starts_in_its_initial_state).

The tree is listed first (role, name, description, labelled-by, actions, states), then checked;
the main job is done through the controls' actions and Text interfaces alone: Encript, Copy,
Paste and Decript pressed, the boxes read and written, a refused key's message box and the about
box (by F1 and by the title's Press action) read and closed, the fixed check boxes toggled.
"""
import os
import shlex
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

# pyatspi still calls the interface getters that libatspi has deprecated.
warnings.filterwarnings("ignore", category=DeprecationWarning)
import pyatspi  # noqa: E402

BRELIX = None
CLI = None

CAPTION = "Brelix - Cypher Text encription & decription"
# What each box holds when the window is first shown, under the shipped keys; AT-SPI gives a
# line break as LF. The outgoing message's line break is gone by then.
START_TEXTS = {
    "GROK": "Heron#2", "KOD": "Fri; 08/6", "PUK": "PPK f(PIK):", "PIK": "Pink~Dusk",
    "Out Going Message": "Enter your message here.",
    "Cypher Text": "Copy out going cypher text from here ande\n" + " " * 15 + "\n"
                   " Paste cypher text to be decoded to here\n",
    "In Coming Message": "View decoded messages here.\n",
}
MESSAGE = "Meet at noon, by the bridge.\nBring the ~ 'key' & 42 maps!\n"
F1_KEYSYM = 0xFFBE

# Every control a user reaches: (role, name) -> the label it is labelled by, None for a control
# that names itself (the buttons, Web Fix).
CONTROLS = {
    ("text", "PUK"): "PUK", ("text", "PIK"): "PIK",
    ("check box", "Use Private Key / Public Key"): "Use Private Key / Public Key",
    ("check box", "Use Group Key & Key of the Day"): "Use Group Key & Key of the Day",
    ("text", "GROK"): "GROK", ("text", "KOD"): "KOD",
    ("text", "Out Going Message"): "Out Going Message", ("text", "Cypher Text"): "Cypher Text",
    ("text", "In Coming Message"): "In Coming Message",
    ("push button", "New"): None, ("push button", "Paste"): None,
    ("push button", "Encript"): None, ("push button", "Copy"): None,
    ("push button", "Decript"): None, ("check box", "Web Fix"): None,
}


def start_command(brelix):
    """The command that starts the window: BRELIX, or a desktop entry's Exec line without its
    field codes (%f, %U, ...), which a desktop fills in with the files it opens."""
    if not brelix.endswith(".desktop"):
        return [brelix]
    group = None
    with open(brelix, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and line.startswith("Exec="):
                words = shlex.split(line[len("Exec="):])
                return [w.replace("%%", "%") for w in words
                        if not (len(w) == 2 and w[0] == "%" and w[1] != "%")]
    raise AssertionError(f"{brelix} has no Exec line")


def wait_until(what, probe, seconds=15):
    """probe()'s first true answer, polled until `seconds` have passed."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            answer = probe()
        except Exception:  # an object may vanish while it is read (a box closing)
            answer = None
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def walk(acc):
    yield acc
    # A text box's scroll bars and viewport are Qt's inner parts, not controls.
    if acc.getRoleName() == "text":
        return
    for child in acc:
        if child is not None:
            yield from walk(child)


def role(acc):
    """acc's role, named as before at-spi2-core 2.53, which calls a push button "button"."""
    name = acc.getRoleName()
    return "push button" if name == "button" else name


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do_action(acc, name):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            return action.doAction(i)
    raise AssertionError(f"{acc.name} has no action {name}: {actions(acc)}")


def labelled_by(acc):
    return [rel.getTarget(i).name for rel in acc.getRelationSet()
            if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(rel.getNTargets())]


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def text_of(acc):
    return acc.queryText().getText(0, -1)


def set_text(acc, text):
    acc.queryEditableText().setTextContents(text)


def describe(acc, depth):
    parts = [acc.getRoleName(), repr(acc.name)]
    if acc.description:
        parts.append(f"description={acc.description!r}")
    if labelled_by(acc):
        parts.append(f"labelled-by={labelled_by(acc)!r}")
    if actions(acc):
        parts.append(f"actions={actions(acc)}")
    shown = sorted(states(acc) & {"checked", "focusable", "focused", "enabled"})
    parts.append(f"states={shown}")
    return "  " * depth + " ".join(parts)


def cli(command, text):
    """brelix-cli's output for `text` under the shipped keys (LF line breaks)."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        done = subprocess.run([CLI, command], input=text.encode("utf-8"), env=env,
                              capture_output=True, check=True)
    return done.stdout.decode("utf-8")


class BrelixOverAtspi(unittest.TestCase):
    """The window started on Qt's platform PLATFORM, found on the accessibility bus, and the
    ways to reach its controls and message boxes."""
    PLATFORM = "xcb"

    def setUp(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_QPA_PLATFORM=self.PLATFORM)
        self.process = subprocess.Popen(start_command(BRELIX), env=env)
        self.app = wait_until("brelix on the accessibility bus", self.find_app)
        self.window = wait_until("the window", lambda: self.windows(CAPTION))[0]

    def tearDown(self):
        self.process.terminate()
        self.process.wait(timeout=10)

    def find_app(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "brelix" and app.childCount > 0:
                return app
        return None

    def windows(self, name):
        return [w for w in self.app if w is not None and w.name == name]

    def control(self, wanted, name):
        found = [a for a in walk(self.window) if role(a) == wanted and a.name == name]
        self.assertEqual(len(found), 1, f"{wanted} {name!r}")
        return found[0]

    def press(self, name):
        do_action(self.control("push button", name), "Press")

    def message_box(self, title):
        """The open message box named `title`: (its role, the texts of its labels, its OK)."""
        box = wait_until(f"the message box {title!r}", lambda: self.windows(title))[0]
        labels = [a.name for a in walk(box) if a.getRoleName() == "label" and a.name]
        buttons = [a for a in walk(box) if role(a) == "push button"]
        return box.getRoleName(), labels, buttons

    def close_message_box(self, title):
        _, _, buttons = self.message_box(title)
        self.assertEqual([b.name for b in buttons], ["OK"])
        do_action(buttons[0], "Press")
        wait_until(f"the message box {title!r} to close", lambda: not self.windows(title))


class WindowOverAtspi(BrelixOverAtspi):
    # --- the tree --------------------------------------------------------------------------

    def test_tree_roles_names_relations_and_descriptions(self):
        tree = [(acc, depth) for depth, acc in self.tree(self.app, 0)]
        print("\nThe AT-SPI tree of brelix:")
        for acc, depth in tree:
            print(describe(acc, depth))

        self.assertEqual(self.window.getRoleName(), "frame")
        self.assertEqual(self.window.name, CAPTION)
        panels = [a for a in self.window if a.getRoleName() == "panel"]
        self.assertEqual(len(panels), 2)
        self.assertEqual(len([a for a in walk(self.window) if a.getRoleName() == "separator"]), 1)
        descriptions = set()
        for (role, name), label in CONTROLS.items():
            with self.subTest(control=name):
                acc = self.control(role, name)
                self.assertEqual(labelled_by(acc), [label] if label else [])
                self.assertTrue(acc.description.endswith("."), acc.description)
                descriptions.add(acc.description)
        self.assertEqual(len(descriptions), len(CONTROLS), "each control says what it does")
        self.assertEqual(self.control("push button", "Encript").description,
                         "Enciphers the outgoing message into the cipher text box.")

        title = self.control("label", "Brelix")
        self.assertIn("Press", actions(title))
        action = title.queryAction()
        press = actions(title).index("Press")
        self.assertEqual(action.getKeyBinding(press), "F1")
        self.assertNotIn("focusable", states(title), "the title is not in the tab order")

    def tree(self, acc, depth):
        yield depth, acc
        for child in acc:
            if child is not None and acc.getRoleName() != "text":
                yield from self.tree(child, depth + 1)

    # --- start-up -------------------------------------------------------------------------

    def test_starts_in_its_initial_state(self):
        self.assertEqual(self.window.name, CAPTION)
        for name, text in START_TEXTS.items():
            with self.subTest(box=name):
                self.assertEqual(text_of(self.control("text", name)), text)
        # The key-mode boxes and the greyed private-key row never change; Web Fix starts on.
        starts_checked = {"Use Group Key & Key of the Day": True, "Web Fix": True,
                          "Use Private Key / Public Key": False}
        for name, checked in starts_checked.items():
            with self.subTest(check_box=name):
                self.assertEqual("checked" in states(self.control("check box", name)), checked)
        for role, name in (("text", "PUK"), ("text", "PIK"), ("label", "PUK"), ("label", "PIK"),
                           ("label", "Use Private Key / Public Key")):
            with self.subTest(greyed=name):
                self.assertNotIn("enabled", states(self.control(role, name)))
        wait_until("the focus in the outgoing message box",
                   lambda: "focused" in states(self.control("text", "Out Going Message")))

    # --- the main job ----------------------------------------------------------------------

    def test_round_trip_through_press_actions_and_the_text_interface(self):
        outgoing = self.control("text", "Out Going Message")
        cypher = self.control("text", "Cypher Text")
        incoming = self.control("text", "In Coming Message")
        start_cypher = text_of(cypher)
        set_text(outgoing, MESSAGE)

        self.press("Encript")
        cipher = wait_until("the cipher text", lambda: text_of(cypher) != start_cypher and
                            text_of(cypher))
        self.assertEqual(cipher, cli("encrypt", MESSAGE))
        self.assertEqual(text_of(outgoing), MESSAGE.replace("`", "'"))

        self.press("Copy")
        wait_until("the focus on Encript",
                   lambda: "focused" in states(self.control("push button", "Encript")))
        set_text(cypher, "")
        self.press("Paste")
        wait_until("the pasted cipher text", lambda: text_of(cypher) == cipher)
        wait_until("the focus on Decript",
                   lambda: "focused" in states(self.control("push button", "Decript")))

        self.press("Decript")
        wait_until("the deciphered message", lambda: text_of(incoming) == MESSAGE)
        self.assertEqual(text_of(incoming), cli("decrypt", cipher))

    def test_the_fixed_check_boxes_keep_their_states_under_toggle(self):
        fixed = {"Use Group Key & Key of the Day": True, "Use Private Key / Public Key": False}
        for name, checked in fixed.items():
            box = self.control("check box", name)
            for _ in range(2):
                do_action(box, "Toggle")
                # Web Fix, toggled after it, shows that each Toggle has been handled.
                web = self.control("check box", "Web Fix")
                was = "checked" in states(web)
                do_action(web, "Toggle")
                wait_until("Web Fix to follow its Toggle", lambda: ("checked" in states(web)) != was)
                self.assertEqual("checked" in states(box), checked, name)

    # --- message boxes ---------------------------------------------------------------------

    def test_a_refused_key_is_told_in_a_message_box_that_can_be_read(self):
        grok = self.control("text", "GROK")
        set_text(grok, "~" * 6000)
        self.press("Encript")
        role, labels, buttons = self.message_box("Brelix MessageBox")
        self.assertIn(role, ("alert", "dialog"))
        self.assertEqual(labels, ["The group key (GROK) is too long."])
        self.assertIn("focused", states(buttons[0]))
        self.close_message_box("Brelix MessageBox")
        self.assertEqual(text_of(grok), "~" * 6000, "the refusal changes no text")

    def test_f1_and_the_titles_press_action_open_the_about_box(self):
        for opener in ("F1", "Press"):
            with self.subTest(opener=opener):
                if opener == "F1":
                    wait_until("the window to be active", lambda: "active" in states(self.window))
                    pyatspi.Registry.generateKeyboardEvent(F1_KEYSYM, None, pyatspi.KEY_SYM)
                else:
                    do_action(self.control("label", "Brelix"), "Press")
                role, labels, _ = self.message_box("Brelix MessageBox")
                self.assertIn(role, ("alert", "dialog"))
                self.assertEqual(labels, ["Thank You for using Brelix"])
                self.close_message_box("Brelix MessageBox")


def main():
    global BRELIX, CLI
    BRELIX, CLI = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])


if __name__ == "__main__":
    main()
