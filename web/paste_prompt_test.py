#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Paste against the browser's own question, answered by a user who takes longer than a second:
chromium's permission prompt, in a window of a fresh profile (a headless chromium answers its
prompts by itself), Firefox's Paste menu, with no preference that hides it, and the bar of
WebKitGTK's MiniBrowser, which holds the page until it is answered. The page must keep waiting,
say that it waits (where the engine lets the page run meanwhile), ignore a second Paste, then
take the answer: the text when the user allows it, the advice to paste by hand when the user
refuses, and the box as it was when WebKit answers with no text (a clipboard that X11 offers
only as UTF8_STRING).

    paste_prompt_test.py --engine chromium|firefox|webkit --page build-web/brelix.html
                         [unittest options]
"""
import argparse
import functools
import http.server
import os
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402

ENGINE = PAGE = None
XDOTOOL, IMPORT, XCLIP = "/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/xclip"
# Longer than any timer a page might give the user to answer in.
ANSWER_AFTER_S = 2.5
WAITING = "Paste is waiting for the browser: answer its question or choose Paste in its menu."
REFUSED = ("This browser does not let the page read the clipboard: paste with Ctrl+V into the "
           "Cypher Text box instead.")
# The fill colour of the buttons of chromium's permission prompt (its light theme), and that of
# the bar in which WebKitGTK's MiniBrowser asks.
CHROMIUM_BUTTON = (211, 227, 253)
WEBKIT_BAR = (241, 230, 217)
NO_TEXT = ("The browser gave the page no text from the clipboard, so the Cypher Text box is kept "
           "as it was: paste with Ctrl+V into the Cypher Text box instead.")


def missing(engine):
    lacks = engines.missing(engine)
    tools = {"chromium": (engines.XVFB, XDOTOOL, IMPORT), "webkit": (XDOTOOL, IMPORT, XCLIP)}
    lacks += [t for t in tools.get(engine, ()) if not os.path.exists(t)]
    return lacks


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    """The folder on a loopback port, a secure context as the hosted site is: (server, origin)."""
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_port}"


def screen_pixels(display):
    """(width, height, RGB bytes) of the whole X screen."""
    data = subprocess.run([IMPORT, "-display", display, "-window", "root", "-depth", "8", "ppm:-"],
                          check=True, capture_output=True).stdout
    # P6 <width> <height> <maximum> and one white space before the pixels.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def prompt_buttons(display, rows, is_button):
    """The middles of the buttons of a prompt on the screen, left to right: runs of columns
    whose pixels `is_button` takes, looked for in the screen rows that `rows(width, height,
    pixels)` gives (the browser's own tab strip may share their colour)."""
    width, height, pixels = screen_pixels(display)
    columns = {}
    for y in rows(width, height, pixels):
        for x in range(width):
            at = (y * width + x) * 3
            if is_button(pixels[at], pixels[at + 1], pixels[at + 2]):
                columns.setdefault(x, []).append(y)
    buttons, run = [], []
    for x in sorted(columns):
        if run and x != run[-1] + 1:
            buttons.append(run)
            run = []
        run.append(x)
    if run:
        buttons.append(run)
    middles = []
    for run in buttons:
        if len(run) < 20:  # a stray pixel of the page, not a button
            continue
        ys = [y for x in run for y in columns[x]]
        middles.append(((run[0] + run[-1]) // 2, (min(ys) + max(ys)) // 2))
    return middles


def chromium_prompt(display):
    """Block and Allow of chromium's permission prompt, under its tab strip and toolbar, which
    share their colour."""
    return prompt_buttons(display, lambda width, height, pixels: range(100, height),
                          lambda r, g, b: (r, g, b) == CHROMIUM_BUTTON)


def webkit_prompt(display):
    """No and Yes of the MiniBrowser's bar over the page: its light grey buttons, in the rows
    of the bar's colour."""
    def bar(width, height, pixels):
        colour = bytes(WEBKIT_BAR)
        band = [y for y in range(height)
                if pixels[y * width * 3:(y + 1) * width * 3].count(colour) > width // 4]
        return range(min(band), max(band) + 1) if band else range(0)
    return prompt_buttons(display, bar,
                          lambda r, g, b: min(r, g, b) >= 225 and max(r, g, b) - min(r, g, b) <= 4)


class PastePromptTest(unittest.TestCase):
    def setUp(self):
        self.server, self.origin = serve(os.path.dirname(PAGE))
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.url = f"{self.origin}/{os.path.basename(PAGE)}"
        self.clicking = None
        getattr(self, f"start_{ENGINE}")()

    def start_chromium(self):
        from browser import Browser
        self.xvfb, self.display = engines.start_xvfb(engines.WIDTH + 200, engines.HEIGHT + 200)
        self.addCleanup(self.xvfb.wait)
        self.addCleanup(self.xvfb.terminate)
        # A fresh profile: nothing granted or refused before.
        browser = Browser(engines.WIDTH, engines.HEIGHT, display=self.display)
        self.addCleanup(browser.quit)
        self.engine = engines.SeleniumEngine(browser.driver)
        self.engine.open(self.url)
        self.assertEqual(self.permission(), "prompt")
        # The text on the clipboard, from the page's own Copy.
        self.js("SrcMsg.value = 'Pasted once the user allowed it.'")
        self.engine.click("Command1")
        self.text = self.js("return Cypher.value")
        self.engine.click("Command4")

    def start_firefox(self):
        self.engine = engines.Firefox()
        self.addCleanup(self.engine.quit)
        self.engine.open(self.url)
        # Firefox pastes a page's own text without asking: the text comes from another origin.
        self.text = "Copied by another program.\n"
        self.engine._call("copyElsewhere", self.text)

    def start_webkit(self):
        self.engine = engines.WebKit()
        self.addCleanup(self.engine.quit)
        self.display = self.engine.display
        self.engine.open(self.url)
        self.copy_with_xclip("Copied by another program.\n", "text/plain")

    def copy_with_xclip(self, text, target):
        """The text on the clipboard of the engine's display, offered as `target` alone."""
        self.text = text
        xclip = subprocess.Popen([XCLIP, "-selection", "clipboard", "-quiet", "-t", target],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL,
                                 env=dict(os.environ, DISPLAY=self.display))
        self.addCleanup(xclip.wait)
        self.addCleanup(xclip.kill)
        xclip.stdin.write(text.encode())
        xclip.stdin.close()
        # xclip owns the selection once it answers for it.
        got = ""
        for _ in range(100):
            got = subprocess.run([XCLIP, "-selection", "clipboard", "-o", "-t", target],
                                 capture_output=True, text=True,
                                 env=dict(os.environ, DISPLAY=self.display)).stdout
            if got == text:
                break
            time.sleep(0.05)
        self.assertEqual(got, text)

    def js(self, body, *args):
        return self.engine.js(body, *args)

    def permission(self):
        return self.js("return navigator.permissions.query({name: 'clipboard-read'})"
                       ".then((p) => p.state)")

    def answer(self, allow):
        """Answers the browser's question as the user would, with a click on its button."""
        if ENGINE == "firefox":
            self.assertEqual(self.engine._call("answerPasteMenu", allow), "answered")
            return
        buttons = (chromium_prompt if ENGINE == "chromium" else webkit_prompt)(self.display)
        self.assertEqual(len(buttons), 2, f"the prompt's two buttons: {buttons}")
        x, y = buttons[1 if allow else 0]
        click = [XDOTOOL, "mousemove", str(x), str(y), "click", "1"]
        subprocess.run(click, check=True, env=dict(os.environ, DISPLAY=self.display))
        if ENGINE == "chromium":
            # A click on Chromium's prompt can go unheeded (seen once in many runs under load;
            # the prompt ignores clicks that come too soon after it shows, against
            # clickjacking): a user whose click did nothing clicks again.
            for _ in range(3):
                time.sleep(1.5)
                if chromium_prompt(self.display) != buttons:
                    break
                subprocess.run(click, check=True, env=dict(os.environ, DISPLAY=self.display))
        if self.clicking is not None:
            self.clicking.join(10)
            self.assertFalse(self.clicking.is_alive(), "the click on Paste came back")

    def settled(self, read, expected, seconds=5):
        deadline = time.monotonic() + seconds
        while (value := read()) != expected and time.monotonic() < deadline:
            time.sleep(0.05)
        return value

    def ask_and_wait(self):
        self.js("Cypher.value = 'kept'")
        if ENGINE == "webkit":
            # WebKit's question holds the page, and the driver's click with it, until it is
            # answered: nothing on the page can be read meanwhile.
            self.clicking = threading.Thread(target=self.engine.click, args=("Command3",))
            self.clicking.start()
            time.sleep(ANSWER_AFTER_S)
            return
        self.engine.click("Command3")
        time.sleep(ANSWER_AFTER_S)
        self.assertEqual(self.js("return [Notice.textContent, Cypher.value]"), [WAITING, "kept"])
        # A second press while the question is open changes nothing.
        self.engine.click("Command3")
        time.sleep(0.2)
        self.assertEqual(self.js("return [Notice.textContent, Cypher.value]"), [WAITING, "kept"])

    def assert_kept(self, notice):
        self.assertEqual(self.settled(lambda: self.js("return Notice.textContent"), notice),
                         notice)
        self.assertEqual(self.js("return [Cypher.value, document.activeElement.id,"
                                 " Cypher.selectionStart, Cypher.selectionEnd]"),
                         ["kept", "Cypher", 0, 4])

    def test_allowed_late_the_text_arrives(self):
        self.ask_and_wait()
        self.answer(allow=True)
        # Twice in a few runs of the whole suite at once the text had not come 6.5 s after the
        # click (not seen again in 24 runs here): a longer wait, and what the page showed instead.
        self.assertEqual(self.settled(lambda: self.js("return Cypher.value"), self.text, 15),
                         self.text,
                         self.js("return [Notice.textContent, document.hasFocus()]"))
        self.assertEqual(self.js("return [Notice.textContent, document.activeElement.id]"),
                         ["", "Command2"])
        if ENGINE == "chromium":
            self.assertEqual(self.permission(), "granted")

    def test_refused_late_the_box_stays_with_advice(self):
        self.ask_and_wait()
        self.answer(allow=False)
        self.assert_kept(REFUSED)

    def test_an_answer_without_text_leaves_the_box(self):
        if ENGINE != "webkit":
            self.skipTest("WebKitGTK's own answer, for a clipboard offered only as UTF8_STRING")
        # As xterm offers a selection, and xclip by default: WebKit answers with no text.
        self.copy_with_xclip("Only as UTF8_STRING.\n", "UTF8_STRING")
        self.ask_and_wait()
        self.answer(allow=True)
        self.assert_kept(NO_TEXT)
        # The advised work-around reads it.
        self.engine.control_v()
        self.assertEqual(self.settled(lambda: self.js("return Cypher.value"), self.text),
                         self.text)


def main():
    global ENGINE, PAGE
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--engine", required=True, choices=sorted(engines.ENGINES))
    parser.add_argument("--page", required=True)
    args, rest = parser.parse_known_args()
    lacks = missing(args.engine)
    if lacks:
        print(f"SKIP: {args.engine}: " + ", ".join(lacks) + " not installed")
        sys.exit(77)
    ENGINE, PAGE = args.engine, os.path.abspath(args.page)
    if not os.path.exists(PAGE):
        sys.exit(f"paste_prompt_test.py: {PAGE} does not exist")
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
