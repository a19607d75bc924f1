#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""The page brelix.html in one browser engine (engines.py): the shared table of cases
(cases.json) against brelix-cli, Web Fix both ways, the key boxes' derivation when they lose the
focus and their fill-in texts, the too-long key's refusal, the about box, Copy and Paste with
a clipboard that answers, refuses, answers with no text or waits on the user, the phone layout,
and screenshots of the desktop and phone layouts. The same checks run in chromium, Firefox and
WebKit.

    engine_test.py --engine chromium|firefox|webkit --page build-web/brelix.html
                   --cli build/cli/brelix-cli [--screenshot out.png]
                   [--phone-screenshot out.png] [unittest options]
"""
import argparse
import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402
import engines  # noqa: E402

ENGINE = PAGE = CLI = SCREENSHOT = PHONE_SCREENSHOT = None
GROK, KOD = cases.DEFAULT_GROK, cases.DEFAULT_KOD

# The phones' screens, in CSS pixels, that each engine's phone layout is checked at: chromium
# emulates touch, Firefox's driver too; WebKitGTK's window is clicked, and its MiniBrowser
# window is no narrower than its toolbar (about 447 px), still well within the phone layout.
PHONES = {"chromium": [(360, 640), (375, 667), (390, 844), (412, 915)],
          "firefox": [(360, 640)], "webkit": [(450, 800)]}
# Every control that a finger may tap, in the window's tab order, and the title (the about box).
TAPPED = ["SrcMsg", "Cypher", "InMsg", "Command1", "Command2", "PP_key", "GK_key", "Grok", "Kod",
          "Command3", "Command4", "Command5", "Web", "Label10"]
# From the top of the phone layout down: the title, the keys, then each message band.
PHONE_ORDER = ["Label10", "Grok", "Kod", "SrcMsg", "Command1", "Cypher", "Command3", "InMsg",
               "PP_key", "Puk"]
PASTE_REFUSED = "This browser does not let the page read the clipboard"
PASTE_NOTICE = PASTE_REFUSED + ": paste with Ctrl+V into the Cypher Text box instead."
PASTE_NO_TEXT = ("The browser gave the page no text from the clipboard, so the Cypher Text box is "
                 "kept as it was: paste with Ctrl+V into the Cypher Text box instead.")
PASTE_WAITING = ("Paste is waiting for the browser: answer its question or choose Paste in its "
                 "menu.")
# readText of a browser that refuses the page.
REFUSING = "() => Promise.reject(new DOMException('Denied', 'NotAllowedError'))"
PASTE_DROPPED = ("The clipboard's text came after the Cypher Text box was changed or another "
                 "command was pressed: it was not pasted.")
# What the phone layout is measured by: each control's box to tap (a check box's caption
# label included), whether the middle of it is the control itself rather than something over
# it, and the computed size of every text in the form, its notice and its message box.
PHONE_MEASURES = """
const rect = (e) => e.getBoundingClientRect();
const taps = {};
for (const id of arguments[0]) {
  const box = document.getElementById(id);
  const label = box.closest('label');
  const r = rect(label || box);
  box.scrollIntoView({block: 'center'});
  const m = rect(box);
  const hit = document.elementFromPoint(m.left + m.width / 2, m.top + m.height / 2);
  taps[id] = [r.width, r.height, hit !== null && (hit === box || box.contains(hit) ||
                                                   (label !== null && label.contains(hit)))];
}
scrollTo(0, 0);
const fonts = [];
for (const e of document.querySelectorAll('#Form1 *, #Notice, #MessageBox *')) {
  const own = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
  if (own || e.matches('input, textarea, button')) {
    fonts.push([e.id || e.tagName, parseFloat(getComputedStyle(e).fontSize)]);
  }
}
const tops = {};
for (const id of arguments[1]) tops[id] = rect(document.getElementById(id)).top + scrollY;
const root = document.documentElement;
return {taps, fonts, tops, scroll: [root.scrollWidth, root.clientWidth],
        grid: getComputedStyle(Form1).display};
"""


def check_touch_layout(case, engine, screen):
    """Fails `case` unless the open page has its touch layout: no sideways scroll, every box to
    tap at least 44 x 44 px and in reach, every text at least 16 px, the bands in their order.
    The notice holds Paste's longest text meanwhile."""
    engine.js("Notice.textContent = arguments[0]", PASTE_NOTICE)
    got = engine.js(PHONE_MEASURES, TAPPED, PHONE_ORDER)
    case.assertEqual(got["grid"], "grid")
    scroll_width, client_width = got["scroll"]
    case.assertLessEqual(scroll_width, client_width, "no horizontal scrolling")
    for control, (w, h, reached) in got["taps"].items():
        case.assertGreaterEqual(min(w, h), 44, control)
        case.assertTrue(reached, f"{control} is covered")
    small = [f for f in got["fonts"] if f[1] < 16]
    case.assertEqual(small, [])
    tops = [got["tops"][c] for c in PHONE_ORDER]
    case.assertEqual(tops, sorted(tops), got["tops"])
    smallest = min(min(w, h) for w, h, _ in got["taps"].values())
    print(f"\n{screen}: smallest box to tap {smallest:g} px", file=sys.stderr)


def cli(command, text, *keys_and_options):
    return cases.cli(CLI, command, text, *keys_and_options)


class EngineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.engine = engines.ENGINES[ENGINE]()

    @classmethod
    def tearDownClass(cls):
        cls.engine.quit()

    def setUp(self):
        self.engine.open("file://" + PAGE)

    def js(self, body, *args):
        return self.engine.js(body, *args)

    def value(self, control):
        return self.js("return document.getElementById(arguments[0]).value", control)

    def set_value(self, control, text):
        self.js("document.getElementById(arguments[0]).value = arguments[1]", control, text)

    def set_keys(self, grok, kod):
        """Puts the keys into their boxes and lets each lose the focus, as a user would."""
        self.set_value("Grok", grok)
        self.set_value("Kod", kod)
        self.js("Grok.focus(); Kod.focus(); SrcMsg.focus();")

    def texts(self):
        return self.js("return [SrcMsg.value, Cypher.value, InMsg.value, Grok.value, Kod.value]")

    def dialog(self):
        """(title, prompt, buttons) of the open message box, or None."""
        return self.js("""
            const d = document.getElementById('MessageBox');
            if (!d.open) return null;
            return [MessageBoxTitle.textContent, MessageBoxPrompt.textContent,
                    [...d.querySelectorAll('button')].map((b) => b.textContent)];""")

    def encript(self, message):
        self.set_value("SrcMsg", message)
        self.engine.click("Command1")
        return self.value("Cypher")

    def decript(self, cipher):
        self.set_value("Cypher", cipher)
        self.engine.click("Command2")
        return self.value("InMsg")

    def test_case_table_against_brelix_cli(self):
        for name, message, grok, kod in cases.CASES:
            with self.subTest(name):
                self.set_keys(grok, kod)
                cipher = self.encript(message)
                self.assertEqual(cipher, cli("encrypt", message, grok, kod))
                self.assertEqual(self.value("SrcMsg"), cases.edited(message))
                self.assertEqual(self.decript(cipher), cli("decrypt", cipher, grok, kod))

    def test_web_fix_both_ways(self):
        message = "Meet at noon, by the bridge.\nBring the ~ 'key' & 42 maps!\n"
        lines = self.encript(message).split("\n")
        sprinkled = "  " + lines[0][:5] + " " + lines[0][5:9] + "    " + lines[0][9:] + " \n" + \
            " " + " ".join(lines[1]) + "\n"
        self.assertEqual(self.decript(sprinkled), message)
        self.engine.click("Web")
        self.assertFalse(self.js("return Web.checked"))
        jumble = self.decript(sprinkled)
        self.assertNotEqual(jumble, message)
        self.assertEqual(jumble, cli("decrypt", sprinkled, GROK, KOD, "--no-web-fix"))

    def test_typed_keys_are_derived_as_their_box_loses_the_focus(self):
        grok, kod = "Owl&Lantern 7", "Tue; 22/12"
        message = "Typed keys count."
        self.set_value("SrcMsg", message)
        self.engine.click("Grok")
        self.js("Grok.select()")
        self.engine.type(grok)
        # The press on Encript takes the focus from the box, whose key is derived before the
        # click runs.
        self.engine.click("Command1")
        self.assertEqual(self.value("Cypher"), cli("encrypt", message, grok, KOD))
        self.engine.click("Kod")
        self.js("Kod.select()")
        self.engine.type(kod)
        self.engine.press("Tab")
        self.assertEqual(self.js("return document.activeElement.id"), "Command3")
        self.engine.click("Command1")
        self.assertEqual(self.value("Cypher"), cli("encrypt", message, grok, kod))

    def test_an_emptied_key_box_gets_its_fill_in_text(self):
        message = "Fill-in keys."
        self.set_value("SrcMsg", message)
        for box, fill_in in (("Grok", " - - - "), ("Kod", "Vvinu w Qui!")):
            self.engine.click(box)
            self.js("document.getElementById(arguments[0]).select()", box)
            self.engine.press("Backspace")
            self.assertEqual(self.value(box), "")
            self.engine.click("Command1")
            self.assertEqual(self.value(box), fill_in)
        self.assertEqual(self.value("Cypher"), cli("encrypt", message, "", ""))

    def test_a_too_long_key_is_refused_and_changes_nothing(self):
        self.encript("Before the refusal.")
        before = self.texts()
        too_long = "é" * 5000
        self.set_value("Grok", too_long)
        self.engine.click("Grok")
        self.engine.click("Command1")
        self.assertEqual(self.dialog(), ["Brelix MessageBox", "The group key (GROK) is too long.",
                                         ["OK"]])
        self.engine.click("MessageBoxOk")
        self.assertIsNone(self.dialog(), "one refusal, one message box")
        self.assertEqual(self.texts(), before[:3] + [too_long, KOD])
        # Leaving the box by keyboard tells at once.
        self.set_value("Grok", GROK)
        self.set_value("Kod", "~" * 6000)
        self.engine.click("Kod")
        self.engine.press("Tab")
        self.assertEqual(self.dialog()[1], "The key of the day (KOD) is too long.")
        self.engine.click("MessageBoxOk")
        self.assertEqual(self.value("Kod"), "~" * 6000)

    def test_about_box(self):
        before = self.texts()
        self.engine.click("Label10")
        self.assertEqual(self.dialog(), ["Brelix MessageBox", "Thank You for using Brelix", ["OK"]])
        # Modal, with the focus on its button.
        modal = self.js("return [MessageBox.matches(':modal'), document.activeElement.id]")
        self.assertEqual(modal, [True, "MessageBoxOk"])
        self.engine.click("MessageBoxOk")
        self.assertIsNone(self.dialog())
        self.assertEqual(self.texts(), before)

    # --- the clipboard -------------------------------------------------------------------------

    def stub_clipboard(self, answer):
        """Makes the page's clipboard read answer with `answer` (JavaScript: a function that
        returns the promise readText would) in place of the browser's."""
        self.js(f"navigator.clipboard.readText = {answer};")

    def test_copy_writes_the_plain_text_and_paste_reads_it(self):
        cipher = self.encript("Copy me.\nAnd my second line.\n")
        self.engine.click("Command4")
        self.assertEqual(self.js("return document.activeElement.id"), "Command1")
        # What the engine put on its clipboard as plain text, read back by its own Ctrl+V.
        self.set_value("InMsg", "")
        self.js("InMsg.focus()")
        self.engine.control_v()
        self.assertEqual(self.value("InMsg"), cipher)
        self.assertEqual(self.js("return Notice.textContent"), "")

        self.set_value("Cypher", "something else")
        self.stub_clipboard("() => Promise.resolve(arguments[0])".replace(
            "arguments[0]", repr(cipher.replace("\n", "\r\n"))))
        self.engine.click("Command3")
        self.js("return new Promise((done) => setTimeout(done, 100))")
        self.assertEqual(self.value("Cypher"), cipher)
        self.assertEqual(self.js("return document.activeElement.id"), "Command2")

    def wait_ms(self, ms):
        self.js("return new Promise((done) => setTimeout(done, arguments[0]))", ms)

    def test_paste_without_the_clipboard_keeps_the_box_and_says_so(self):
        # A refusal, and an answer with no text (WebKit's, for a clipboard that X11 offers only
        # as UTF8_STRING): neither empties the box.
        kept_notices = {
            "refused": (REFUSING, PASTE_NOTICE),
            "refused by a throw": ("() => { throw new DOMException('Denied', 'SecurityError'); }",
                                   PASTE_NOTICE),
            "no clipboard reading": ("undefined", PASTE_NOTICE),
            "empty text": ("() => Promise.resolve('')", PASTE_NO_TEXT),
            "no text at all": ("() => Promise.resolve(undefined)", PASTE_NO_TEXT),
            "not a text": ("() => Promise.resolve(null)", PASTE_NO_TEXT),
        }
        kept = "Cipher text that stays.\n"
        for name, (answer, notice) in kept_notices.items():
            with self.subTest(name):
                self.engine.open("file://" + PAGE)
                self.set_value("Cypher", kept)
                self.stub_clipboard(answer)
                self.engine.click("Command3")
                self.wait_ms(100)
                self.assertEqual(self.js("return Notice.textContent"), notice)
                self.assertEqual(self.value("Cypher"), kept)
                self.assertEqual(self.js("return [document.activeElement.id,"
                                         " Cypher.selectionStart, Cypher.selectionEnd]"),
                                 ["Cypher", 0, len(kept)])
                self.assertIsNone(self.dialog(), "no failure reported")

    def test_refused_paste_advice_fits_the_device(self):
        # (pointer: coarse, hover: none, touch points, platform): the advice's last words.
        devices = {
            "keyboard and mouse": (False, False, 0, "Linux x86_64", "Ctrl+V into the Cypher"),
            "a Mac": (False, False, 0, "MacIntel", "\u2318V into the Cypher"),
            "a phone": (True, True, 5, "Linux armv8l", "a long press in the Cypher Text box"),
            "a tablet that hovers": (True, False, 5, "iPad", "a long press in the Cypher"),
            "a headless desktop": (False, True, 0, "Linux x86_64", "Ctrl+V into the Cypher"),
        }
        for name, (coarse, no_hover, points, platform, advice) in devices.items():
            with self.subTest(name):
                self.engine.open("file://" + PAGE)
                self.js("""
                    const [coarse, noHover, points, platform] = arguments;
                    window.matchMedia = (query) => ({matches:
                        query === '(pointer: coarse)' ? coarse :
                        query === '(hover: none)' ? noHover : false});
                    Object.defineProperty(navigator, 'maxTouchPoints', {get: () => points});
                    Object.defineProperty(navigator, 'platform', {get: () => platform});
                    Object.defineProperty(navigator, 'userAgentData', {get: () => undefined});""",
                        coarse, no_hover, points, platform)
                self.stub_clipboard(REFUSING)
                self.engine.click("Command3")
                self.wait_ms(100)
                notice = self.js("return Notice.textContent")
                self.assertTrue(notice.startswith(PASTE_REFUSED + ": paste with "), notice)
                self.assertIn(advice, notice)
                self.assertEqual("Ctrl+V" in notice, "Ctrl+V" in advice, notice)

    # A clipboard that answers when the test says: readText counts its calls and hands back a
    # promise that window.answer(text) or window.refuse() settles.
    HELD = """() => { window.reads = (window.reads || 0) + 1;
                      return new Promise((resolve, reject) => {
                        window.answer = resolve;
                        window.refuse = () => reject(new DOMException('No', 'NotAllowedError'));
                      }); }"""

    def test_paste_waits_for_the_browser_as_long_as_it_asks(self):
        for settle, cipher, notice in (
                ("window.answer(arguments[0])", "given", ""),
                ("window.refuse()", "kept", PASTE_NOTICE)):
            with self.subTest(settle):
                self.engine.open("file://" + PAGE)
                message = "Pasted after a long wait."
                given = self.encript(message)
                self.set_value("Cypher", "kept")
                self.stub_clipboard(self.HELD)
                self.engine.click("Command3")
                # Well past any second that a timer would allow the user to answer in.
                self.wait_ms(2500)
                self.assertEqual(self.js("return Notice.textContent"), PASTE_WAITING)
                self.assertEqual(self.value("Cypher"), "kept")
                # A second press while the first waits asks the browser nothing.
                self.engine.click("Command3")
                self.wait_ms(100)
                self.assertEqual(self.js("return window.reads"), 1)
                self.assertEqual(self.js("return Notice.textContent"), PASTE_WAITING)
                self.js(settle, given.replace("\n", "\r\n"))
                self.wait_ms(100)
                self.assertEqual(self.js("return Notice.textContent"), notice)
                self.assertEqual(self.value("Cypher"), {"given": given, "kept": "kept"}[cipher])
                if cipher == "given":
                    self.assertEqual(self.js("return document.activeElement.id"), "Command2")
                    self.assertEqual(self.decript(self.value("Cypher")),
                                     cli("decrypt", given, GROK, KOD))
                # Once answered, Paste asks again.
                self.engine.click("Command3")
                self.wait_ms(100)
                self.assertEqual(self.js("return window.reads"), 2)

    def test_an_answer_at_once_pastes_without_a_word(self):
        self.set_value("Cypher", "")
        self.js("""window.notices = [];
                   new MutationObserver(() => notices.push(Notice.textContent))
                       .observe(Notice, {childList: true, characterData: true, subtree: true});""")
        self.stub_clipboard("() => new Promise((done) => setTimeout(done, 20, 'at once'))")
        self.engine.click("Command3")
        self.wait_ms(500)
        self.assertEqual(self.value("Cypher"), "at once")
        self.assertNotIn(PASTE_WAITING, self.js("return notices"))

    def test_a_late_answer_after_the_user_moved_on_is_dropped(self):
        # What the user does while Paste waits, and what it leaves in the cipher-text box.
        moves = {
            "typed in the box": (lambda: (self.engine.click("Cypher"),
                                          self.js("Cypher.setSelectionRange(0, 0)"),
                                          self.engine.type("x")), "xstart\n"),
            "Encript": (lambda: self.engine.click("Command1"), None),
            "Decript": (lambda: self.engine.click("Command2"), "start\n"),
            "Copy": (lambda: self.engine.click("Command4"), "start\n"),
            "New": (lambda: self.engine.click("Command5"), "start\n"),
        }
        for name, (move, left) in moves.items():
            with self.subTest(name):
                self.engine.open("file://" + PAGE)
                self.set_value("Cypher", "start\n")
                self.stub_clipboard(self.HELD)
                self.engine.click("Command3")
                self.wait_ms(100)
                move()
                before = self.texts()
                focused = self.js("return document.activeElement.id")
                self.js("window.answer('from the clipboard')")
                self.wait_ms(100)
                self.assertEqual(self.js("return Notice.textContent"), PASTE_DROPPED)
                self.assertEqual(self.texts(), before)
                self.assertEqual(self.js("return document.activeElement.id"), focused)
                if left is not None:
                    self.assertEqual(self.value("Cypher"), left)
                self.assertIsNone(self.dialog())

    def test_the_notice_covers_no_button(self):
        buttons = ["Command1", "Command2", "Command3", "Command4", "Command5"]
        sizes = [(None, None)] + [size for size in PHONES[ENGINE]]
        for width, height in sizes:
            with self.subTest(f"{width or 'desktop'}x{height or ''}"):
                if width is None:
                    self.engine.open("file://" + PAGE)
                else:
                    self.at_phone(width, height)
                self.stub_clipboard(REFUSING)
                self.engine.click("Command3")
                self.wait_ms(100)
                notice = self.js("return Notice.textContent")
                self.assertTrue(notice.startswith(PASTE_REFUSED), notice)
                # chromium's emulated touch screen gets the touch advice (Firefox's driver
                # emulates touch events alone, not a coarse pointer; WebKitGTK none at all).
                touch = width is not None and ENGINE == "chromium"
                self.assertEqual("a long press" in notice, touch, notice)
                # Each button scrolled to the top, the middle and the foot of the screen.
                overlaps = self.js("""
                    const n = Notice.getBoundingClientRect();
                    const found = [];
                    for (const id of arguments[0]) {
                      for (const block of ['start', 'center', 'end']) {
                        const button = document.getElementById(id);
                        button.scrollIntoView({block});
                        const b = button.getBoundingClientRect();
                        const m = Notice.getBoundingClientRect();
                        if (b.left < m.right && m.left < b.right && b.top < m.bottom &&
                            m.top < b.bottom) found.push(id + ' ' + block);
                      }
                    }
                    scrollTo(0, 0);
                    return [found, n.height > 0];""", buttons)
                self.assertEqual(overlaps, [[], True])

    # --- the phone layout ------------------------------------------------------------------

    def at_phone(self, width, height):
        self.engine.viewport(width, height)
        self.addCleanup(self.engine.viewport, None, None)
        self.engine.open("file://" + PAGE)
        self.assertEqual(self.js("return innerWidth"), width)

    def test_phone_layout_measures(self):
        for width, height in PHONES[ENGINE]:
            with self.subTest(f"{width}x{height}"):
                self.at_phone(width, height)
                check_touch_layout(self, self.engine, f"{ENGINE} {width}x{height}")

    def test_phone_layout_keeps_the_tab_order(self):
        width, height = PHONES[ENGINE][0]
        self.at_phone(width, height)
        self.js("SrcMsg.focus()")
        seen = []
        for _ in TAPPED[:-1]:
            seen.append(self.js("return document.activeElement.id"))
            self.engine.press("Tab")
        self.assertEqual(seen + [self.js("return document.activeElement.id")],
                         TAPPED[:-1] + ["SrcMsg"])

    def test_a_tap_on_each_button_works(self):
        width, height = PHONES[ENGINE][-1]
        self.at_phone(width, height)
        message = "Tapped on a phone.\nSecond line.\n"
        tap, active = self.engine.tap, lambda: self.js("return document.activeElement.id")
        tap("Command5")
        self.assertEqual([self.value("SrcMsg"), active()], ["", "SrcMsg"])
        self.set_value("SrcMsg", message)
        tap("Command1")
        cipher = self.value("Cypher")
        self.assertEqual(cipher, cli("encrypt", message, GROK, KOD))
        tap("Command4")
        self.assertEqual(active(), "Command1")
        self.set_value("Cypher", "")
        self.stub_clipboard(f"() => Promise.resolve({cipher!r})")
        tap("Command3")
        self.js("return new Promise((done) => setTimeout(done, 100))")
        self.assertEqual([self.value("Cypher"), active()], [cipher, "Command2"])
        tap("Command2")
        self.assertEqual(self.value("InMsg"), message)
        tap("Web")
        self.assertFalse(self.js("return Web.checked"))
        for box in ("GK_key", "PP_key"):
            tap(box)
        self.assertEqual(self.js("return [GK_key.checked, PP_key.checked]"), [True, False])
        tap("Label10")
        self.assertEqual(self.dialog(), ["Brelix MessageBox", "Thank You for using Brelix",
                                         ["OK"]])
        self.assertGreaterEqual(self.js("return MessageBoxOk.getBoundingClientRect().height"), 44)
        tap("MessageBoxOk")
        self.assertIsNone(self.dialog())

    def test_phone_layout_screenshot(self):
        if not PHONE_SCREENSHOT:
            self.skipTest("no --phone-screenshot path given")
        self.at_phone(*PHONES[ENGINE][0])
        self.encript("Meet at noon, by the bridge.\nBring the ~ 'key' & 42 maps!")
        self.js("SrcMsg.focus(); SrcMsg.setSelectionRange(0, 0); scrollTo(0, 0);")
        self.engine.screenshot("Form1", PHONE_SCREENSHOT)
        width, height, pixels = png_pixels(PHONE_SCREENSHOT)
        self.assertGreater(height, width)
        self.assertGreater(len(set(pixels)), 100)

    def test_desktop_layout_screenshot(self):
        # The window's size, in CSS pixels, unscaled at a desktop width.
        size = self.js("const r = Form1.getBoundingClientRect(); return [r.width, r.height]")
        self.assertEqual(size, [456, 299])
        if not SCREENSHOT:
            self.skipTest("no --screenshot path given")
        self.encript("Meet at noon, by the bridge.\nBring the ~ 'key' & 42 maps!")
        self.js("SrcMsg.focus(); SrcMsg.setSelectionRange(0, 0);")
        self.engine.screenshot("Form1", SCREENSHOT)
        width, height, pixels = png_pixels(SCREENSHOT)
        self.assertEqual((width, height), (456, 299))
        # A page drawn at all, not a blank or black picture: the form has many colours.
        self.assertGreater(len(set(pixels)), 100)


def png_pixels(path):
    """(width, height, the raw bytes of its rows) of the 8-bit PNG at `path`: enough to tell a
    drawn page from a blank one, without an image library."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    idat, at = b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    row = len(raw) // height
    channels = (row - 1) // width
    # Each row's filter byte apart, the bytes of each pixel taken together. Filtered rows give
    # differences, not colours, but a uniform picture still gives a handful of values.
    pixels = [raw[r * row + 1 + i:r * row + 1 + i + channels]
              for r in range(height) for i in range(0, width * channels, channels)]
    return width, height, pixels


def main():
    global ENGINE, PAGE, CLI, SCREENSHOT, PHONE_SCREENSHOT
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--engine", required=True, choices=sorted(engines.ENGINES))
    parser.add_argument("--page", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--screenshot")
    parser.add_argument("--phone-screenshot")
    args, rest = parser.parse_known_args()
    engines.skip_if_missing(args.engine)
    ENGINE, SCREENSHOT, PHONE_SCREENSHOT = args.engine, args.screenshot, args.phone_screenshot
    PAGE, CLI = os.path.abspath(args.page), os.path.abspath(args.cli)
    for path in (PAGE, CLI):
        if not os.path.exists(path):
            sys.exit(f"engine_test.py: {path} does not exist")
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
