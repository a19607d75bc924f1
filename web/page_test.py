#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""The page brelix.html in Debian's headless chromium: the window's layout and behaviour, the
very cipher text of brelix-cli, message boxes, clipboard, and no network or storage at all.

    page_test.py --page build-web/brelix.html --cli build/cli/brelix-cli [--screenshot out.png]
                 [unittest options]
"""
import argparse
import http.server
import json
import os
import sys
import threading
import unittest

import importlib.util


def skip_unless_browser():
    """Exits with CTest's skip code where the browser or its driver is not installed."""
    missing = [tool for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver")
               if not os.path.exists(tool)]
    if importlib.util.find_spec("selenium") is None:
        missing.append("python3-selenium")
    if missing:
        print("SKIP: " + ", ".join(missing) + " not installed")
        sys.exit(77)


skip_unless_browser()
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import PageCase  # noqa: E402
import cases  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

PAGE = None
CLI = None
SCREENSHOT = None

DEFAULT_GROK = cases.DEFAULT_GROK
DEFAULT_KOD = cases.DEFAULT_KOD

# What the window holds at start-up, line breaks as a text area gives them.
START_CYPHER = ("Copy out going cypher text from here ande\n" + " " * 15 + "\n"
                " Paste cypher text to be decoded to here\n")

# Every control with its place and size in CSS pixels (twips / 15, rounded) inside its panel.
GEOMETRY = {
    "Frame1": (None, 2, 0, 145, 297), "Frame2": (None, 144, 0, 311, 297),
    "Puk": ("Frame1", 52, 69, 85, 18), "Pik": ("Frame1", 52, 100, 85, 19),
    "Grok": ("Frame1", 64, 216, 73, 19), "Kod": ("Frame1", 64, 248, 73, 19),
    "Label11": ("Frame1", 12, 36, 133, 21), "Label8": ("Frame1", 44, 132, 97, 29),
    "Label9": ("Frame1", 44, 180, 97, 29),
    "Command5": ("Frame2", 224, 9, 49, 15), "SrcMsg": ("Frame2", 8, 24, 293, 70),
    "Command3": ("Frame2", 84, 105, 41, 15), "Command1": ("Frame2", 144, 96, 65, 24),
    "Command4": ("Frame2", 224, 105, 41, 15), "Cypher": ("Frame2", 8, 120, 293, 70),
    "Command2": ("Frame2", 144, 192, 65, 24), "Label3": ("Frame2", 8, 200, 117, 13),
    "InMsg": ("Frame2", 8, 216, 293, 70),
}
# Labels that size themselves: their top-left corner only.
CORNERS = {
    "Label10": ("Frame1", 12, 16), "Label5": ("Frame1", 11, 72), "Label4": ("Frame1", 13, 104),
    "Label6": ("Frame1", 8, 216), "Label7": ("Frame1", 16, 248),
    "Label1": ("Frame2", 8, 8), "Label2": ("Frame2", 8, 104),
}
CAPTIONS = {
    "Label10": "Brelix", "Label11": "Ver 1.00", "Label5": "PUK", "Label4": "PIK",
    "Label8": "Use Private Key / Public Key", "Label9": "Use Group Key & Key of the Day",
    "Label6": "GROK", "Label7": "KOD", "Label1": "Out Going Message", "Label2": "Cypher Text",
    "Label3": "In Coming Message", "Command1": "Encript", "Command2": "Decript",
    "Command3": "Paste", "Command4": "Copy", "Command5": "New",
}
TAB_CYCLE = ["SrcMsg", "Cypher", "InMsg", "Command1", "Command2", "PP_key", "GK_key", "Grok",
             "Kod", "Command3", "Command4", "Command5", "Web", "SrcMsg"]


def cli(command, text, *keys_and_options):
    """brelix-cli's output for `text` (UTF-8, LF line breaks) under the two keys."""
    return cases.cli(CLI, command, text, *keys_and_options)


edited = cases.edited


class PageTest(PageCase):
    # --- helpers ---------------------------------------------------------------------------

    def el(self, control):
        return self.driver.find_element(By.ID, control)

    def value(self, control):
        return self.js("return document.getElementById(arguments[0]).value", control)

    def set_value(self, control, text):
        self.js("document.getElementById(arguments[0]).value = arguments[1]", control, text)

    def focused(self):
        return self.js("return document.activeElement.id")

    def set_keys(self, grok, kod):
        """Puts the keys into their boxes and lets each lose the focus, as a user would."""
        self.set_value("Grok", grok)
        self.set_value("Kod", kod)
        self.js("Grok.focus(); Kod.focus(); SrcMsg.focus();")

    def requests(self):
        """The URL of every request since the last call, with the reason it was blocked for
        (None when it was not)."""
        requested, ids = {}, {}
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            params = message["params"]
            if message["method"] == "Network.requestWillBeSent":
                requested[params["request"]["url"]] = None
                ids[params["requestId"]] = params["request"]["url"]
            elif message["method"] == "Network.loadingFailed" and params["requestId"] in ids:
                requested[ids[params["requestId"]]] = params.get("blockedReason")
        return requested

    def click(self, control):
        self.el(control).click()

    def dialog(self):
        """(title, prompt, buttons, modal) of the open message box, or None."""
        return self.js("""
            const d = document.getElementById('MessageBox');
            if (!d.open) return null;
            return [MessageBoxTitle.textContent, MessageBoxPrompt.textContent,
                    [...d.querySelectorAll('button')].map((b) => b.textContent),
                    d.matches(':modal')];""")

    def dialog_when_open(self):
        """dialog() once a message box is open: a refusal told after the click that a release
        completes opens it from a timer, which a busy machine may run after the click returns."""
        WebDriverWait(self.driver, 10).until(lambda _: self.dialog() is not None)
        return self.dialog()

    def texts(self):
        return self.js("return [SrcMsg.value, Cypher.value, InMsg.value, Grok.value, Kod.value]")

    def selection(self, control):
        return self.js("const b = document.getElementById(arguments[0]);"
                       "return [b.selectionStart, b.selectionEnd, b.value.length];", control)

    def encript(self, message):
        self.set_value("SrcMsg", message)
        self.click("Command1")
        return self.value("Cypher")

    # --- start-up and layout ---------------------------------------------------------------

    def test_start_up_state(self):
        self.assertEqual(self.driver.title, "Brelix - Cypher Text encription & decription")
        self.assertEqual(self.texts(), ["Enter your message here.", START_CYPHER,
                                        "View decoded messages here.\n", DEFAULT_GROK,
                                        DEFAULT_KOD])
        self.assertEqual(self.focused(), "SrcMsg")
        self.assertTrue(self.el("GK_key").is_selected())
        self.assertFalse(self.el("PP_key").is_selected())
        self.assertTrue(self.el("Web").is_selected())
        for box, text in (("Puk", "PPK f(PIK):"), ("Pik", "Pink~Dusk")):
            self.assertFalse(self.el(box).is_enabled(), box)
            self.assertEqual(self.value(box), text)
        for control, caption in CAPTIONS.items():
            self.assertEqual(self.el(control).text, caption, control)
        self.assertEqual(self.js("return WebCaption.textContent"), "Web Fix")

    def test_layout_colours_and_fonts(self):
        rects = self.js("""
            const out = {};
            for (const id of arguments[0]) {
              const r = document.getElementById(id).getBoundingClientRect();
              out[id] = [r.left, r.top, r.width, r.height];
            }
            return out;""", ["Form1", *GEOMETRY, *CORNERS])
        form = rects["Form1"]
        self.assertEqual(form[2:], [456, 299])
        for control, (panel, left, top, *size) in {**GEOMETRY, **CORNERS}.items():
            origin = rects[panel] if panel else form
            got = [rects[control][0] - origin[0], rects[control][1] - origin[1]]
            self.assertEqual(got, [left, top], control)
            if size:
                self.assertEqual(rects[control][2:], size, control)

        style = self.js("""
            const out = {};
            for (const id of arguments[0]) {
              const s = getComputedStyle(document.getElementById(id));
              out[id] = [s.color, s.fontFamily.split(',')[0].replace(/"/g, '').trim(),
                         s.fontSize, s.fontWeight, s.fontStyle];
            }
            return out;""", ["Label10", "Label11", "Label6", "Label5", "Label8", "Cypher",
                             "Command1", "Command3", "SrcMsg"])
        magenta, white, navy = "rgb(255, 0, 255)", "rgb(255, 255, 255)", "rgb(0, 0, 128)"
        self.assertEqual(style["Label10"][:2] + style["Label10"][3:4], [magenta, "MS Serif", "700"])
        self.assertEqual(style["Label11"][0:2] + style["Label11"][4:], [white, "Arial Narrow", "italic"])
        self.assertEqual(style["Label6"][0:2], [navy, "Arial"])
        # The disabled row is greyed, not navy.
        self.assertNotEqual(style["Label5"][0], navy)
        self.assertEqual(style["Label5"][0], style["Label8"][0])
        self.assertEqual(style["Cypher"][1], "Courier New")
        self.assertEqual(style["Command1"][1:2] + style["Command1"][3:4], ["MS Sans Serif", "700"])
        self.assertEqual(style["Command3"][1], "Times New Roman")
        self.assertEqual(style["SrcMsg"][1], "MS Sans Serif")
        # 12 pt and 8.4 pt at 96 dots per inch.
        self.assertEqual(style["Label10"][2], "16px")
        self.assertEqual(style["Cypher"][2], "11.2px")

    def test_narrow_screen_shows_the_whole_form_scaled(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 360, "height": 640, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.browser.open_page(PAGE)
            width, scroll_width, client = self.js(
                "return [Form1.getBoundingClientRect().width,"
                " document.documentElement.scrollWidth, document.documentElement.clientWidth]")
            self.assertAlmostEqual(width, client, delta=1)
            self.assertLessEqual(scroll_width, client)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_no_box_lets_a_phone_keyboard_change_or_learn_its_text(self):
        got = self.js("""
            return [...document.querySelectorAll('#Form1 input[type=text], #Form1 textarea')]
              .map((b) => [b.id, ...['autocorrect', 'autocapitalize', 'spellcheck',
                                     'autocomplete', 'writingsuggestions']
                                    .map((a) => b.getAttribute(a))]);""")
        self.assertEqual(got, [[box, "off", "off", "false", "off", "false"] for box in
                               ("Puk", "Pik", "SrcMsg", "Cypher", "InMsg", "Grok", "Kod")])

    def test_tab_order_cycles_and_skips_disabled_controls(self):
        self.el("SrcMsg").click()
        seen = [self.focused()]
        for _ in TAB_CYCLE[1:]:
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            seen.append(self.focused())
        self.assertEqual(seen, TAB_CYCLE)
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(self.focused(), "Web")

    # --- Encript and Decript ---------------------------------------------------------------

    def test_encript_gives_the_cipher_text_of_brelix_cli(self):
        for _, message, grok, kod in cases.CASES:
            with self.subTest(message=message, grok=grok, kod=kod):
                self.set_keys(grok, kod)
                cipher = self.encript(message)
                self.assertEqual(cipher, cli("encrypt", message, grok, kod))
                self.assertEqual(self.value("SrcMsg"), edited(message))
                # Again on the edited message: the same cipher text.
                self.click("Command1")
                self.assertEqual(self.value("Cypher"), cipher)

    def test_encript_keeps_a_lone_surrogate_in_the_outgoing_message(self):
        # WebDriver's JSON carries no lone surrogate: the page's script makes and checks it. The
        # engine sees the lone half as the window would, a character above "~".
        kept = self.js("""
            const half = String.fromCharCode(0xd83d);
            SrcMsg.value = 'half ' + half + ' of a pair, `grave`';
            Command1.click();
            return SrcMsg.value === 'half ' + half + " of a pair, 'grave'";""")
        self.assertTrue(kept)
        self.assertEqual(self.value("Cypher"), cli("encrypt", "half \ufffd of a pair, `grave`"))

    def test_decript_with_and_without_web_fix(self):
        message = "Meet at noon, by the bridge.\nBring the ~ 'key' & 42 maps!\n"
        cipher = self.encript(message)
        lines = cipher.split("\n")
        sprinkled = "  " + lines[0][:5] + " " + lines[0][5:9] + "    " + lines[0][9:] + " \n" + \
            " " + " ".join(lines[1]) + "\n"
        self.set_value("Cypher", sprinkled)
        self.click("Command2")
        self.assertEqual(self.value("InMsg"), message)
        self.assertEqual(self.value("InMsg"), cli("decrypt", sprinkled))
        self.assertEqual(self.value("Cypher"), sprinkled, "Decript changes no cipher text")

        self.click("Web")
        self.assertFalse(self.el("Web").is_selected())
        self.click("Command2")
        jumble = self.value("InMsg")
        self.assertNotEqual(jumble, message)
        self.assertEqual(jumble, cli("decrypt", sprinkled, DEFAULT_GROK, DEFAULT_KOD, "--no-web-fix"))

        # The start-up instruction text deciphers into a jumble of its layout.
        self.set_value("Cypher", START_CYPHER)
        self.click("Web")
        self.click("Command2")
        self.assertEqual(self.value("InMsg"), cli("decrypt", START_CYPHER))

    def test_typed_keys_take_effect_on_the_next_click(self):
        grok, kod = "Owl&Lantern 7", "Tue; 22/12"
        message = "Typed keys count."
        self.set_value("SrcMsg", message)
        box = self.el("Grok")
        box.click()
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys(grok)
        # The click that takes the focus from the box runs after its alphabet is derived.
        self.click("Command1")
        self.assertEqual(self.value("Cypher"), cli("encrypt", message, grok, DEFAULT_KOD))
        box = self.el("Kod")
        box.click()
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys(kod, Keys.TAB)
        self.assertEqual(self.focused(), "Command3")
        self.click("Command1")
        self.assertEqual(self.value("Cypher"), cli("encrypt", message, grok, kod))

    def test_an_emptied_key_box_gets_its_fill_in_text(self):
        message = "Fill-in keys."
        self.set_value("SrcMsg", message)
        for box, fill_in in (("Grok", " - - - "), ("Kod", "Vvinu w Qui!")):
            element = self.el(box)
            element.click()
            element.send_keys(Keys.CONTROL, "a", Keys.BACKSPACE)
            self.assertEqual(self.value(box), "")
            self.click("Command1")
            self.assertEqual(self.value(box), fill_in)
        self.assertEqual(self.value("Cypher"), cli("encrypt", message, "", ""))
        # A box of spaces is not empty.
        self.set_value("Grok", "  ")
        self.js("Grok.focus(); SrcMsg.focus();")
        self.assertEqual(self.value("Grok"), "  ")

    def test_a_too_long_key_is_refused_in_a_message_box_and_changes_nothing(self):
        self.encript("Before the refusal.")
        before = self.texts()
        too_long = "é" * 5000
        self.set_value("Grok", too_long)
        self.el("Grok").click()
        self.click("Command1")
        self.assertEqual(self.dialog(), ["Brelix MessageBox", "The group key (GROK) is too long.",
                                         ["OK"], True])
        self.assertEqual(self.texts(), before[:3] + [too_long, DEFAULT_KOD])
        self.click("MessageBoxOk")
        self.assertIsNone(self.dialog(), "one refusal, one message box")
        self.assertEqual(self.texts(), before[:3] + [too_long, DEFAULT_KOD])

        # The click of the button that took the focus still happens; the refusal follows it.
        self.set_value("Grok", DEFAULT_GROK)
        self.js("Grok.focus(); SrcMsg.focus();")
        self.set_value("Kod", "~" * 6000)
        self.el("Kod").click()
        self.click("Command5")
        self.assertEqual(self.value("SrcMsg"), "")
        self.assertEqual(self.dialog_when_open()[1], "The key of the day (KOD) is too long.")
        self.click("MessageBoxOk")
        # Leaving the box by keyboard tells at once.
        self.el("Kod").click()
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        self.assertEqual(self.dialog()[1], "The key of the day (KOD) is too long.")
        self.click("MessageBoxOk")
        self.assertEqual(self.value("Kod"), "~" * 6000)

    # --- window commands -------------------------------------------------------------------

    def test_about_message_box(self):
        before = self.texts()
        self.click("Label10")
        self.assertEqual(self.dialog(), ["Brelix MessageBox", "Thank You for using Brelix",
                                         ["OK"], True])
        # Modal: the form cannot be reached while it is open.
        self.assertEqual(self.focused(), "MessageBoxOk")
        self.click("MessageBoxOk")
        self.assertIsNone(self.dialog())
        self.assertEqual(self.texts(), before)
        self.assertTrue(self.el("GK_key").is_selected())
        self.assertTrue(self.el("Web").is_selected())

    def test_new_empties_only_the_outgoing_message(self):
        self.encript("Something to clear.")
        before = self.texts()
        self.click("Command5")
        self.assertEqual(self.texts(), [""] + before[1:])
        self.assertEqual(self.focused(), "SrcMsg")

    def test_select_all_gestures(self):
        self.el("Cypher").click()
        self.assertEqual(self.selection("Cypher"), [0, len(START_CYPHER), len(START_CYPHER)])
        inmsg = self.el("InMsg")
        length = len("View decoded messages here.\n")
        ActionChains(self.driver).double_click(inmsg).perform()
        self.assertEqual(self.selection("InMsg"), [0, length, length])
        for keys, selects in (((Keys.CONTROL, "a"), True), ((Keys.CONTROL, Keys.SHIFT, "a"), False),
                              ((Keys.CONTROL, Keys.ALT, "a"), False)):
            with self.subTest(keys=keys):
                self.js("InMsg.focus(); InMsg.setSelectionRange(3, 3);")
                chain = ActionChains(self.driver)
                for key in keys[:-1]:
                    chain.key_down(key)
                chain.send_keys(keys[-1])
                for key in reversed(keys[:-1]):
                    chain.key_up(key)
                chain.perform()
                self.assertEqual(self.selection("InMsg"), [0, length, length] if selects else [3, 3, length])
        # Ctrl let go before A: nothing.
        self.js("InMsg.focus(); InMsg.setSelectionRange(3, 3);")
        ActionChains(self.driver).key_down(Keys.CONTROL).key_down("a").key_up(Keys.CONTROL).key_up("a").perform()
        self.assertEqual(self.selection("InMsg"), [3, 3, length])

    def test_key_mode_check_boxes_stay_as_they_are(self):
        cipher = self.encript("Check boxes change nothing.")
        for box, checked in (("GK_key", True), ("PP_key", False)):
            self.click(box)
            self.assertEqual(self.el(box).is_selected(), checked, box)
            self.el(box).send_keys(" ")
            self.assertEqual(self.el(box).is_selected(), checked, box)
        self.click("Command1")
        self.assertEqual(self.value("Cypher"), cipher)

    def test_copy_puts_plain_and_rich_text_and_paste_reads_it_back(self):
        cipher = self.encript("Copy me.\nAnd my second line.")
        self.js("""
            window.copied = null;
            // On the window, so that it reads the data after the page's handler has set it.
            window.addEventListener('copy', (e) => {
              window.copied = [e.clipboardData.getData('text/plain'),
                               e.clipboardData.getData('text/rtf'), e.defaultPrevented];
            });""")
        self.js("Cypher.setSelectionRange(2, 4);")
        self.click("Command4")
        self.assertEqual(self.js("return window.copied"),
                         [cipher.replace("\n", "\r\n")] * 2 + [True])
        self.assertEqual(self.focused(), "Command1")

        self.driver.execute_cdp_cmd("Browser.grantPermissions",
                                    {"permissions": ["clipboardReadWrite"]})
        self.set_value("Cypher", "something else")
        self.click("Command3")
        self.js("return new Promise((done) => setTimeout(done, 50))")
        self.assertEqual(self.value("Cypher"), cipher)
        self.assertEqual(self.focused(), "Command2")

    def test_paste_refused_by_the_browser_says_how_to_paste(self):
        self.driver.execute_cdp_cmd("Browser.setPermission", {
            "permission": {"name": "clipboard-read"}, "setting": "denied"})
        try:
            self.click("Command3")
            self.js("return new Promise((done) => setTimeout(done, 50))")
            notice = self.el("Notice")
            self.assertIn("Ctrl+V", notice.text)
            self.assertEqual(notice.text.count("\n"), 0)
            self.assertEqual(self.value("Cypher"), START_CYPHER)
            self.assertEqual(self.focused(), "Cypher")
            self.assertEqual(self.selection("Cypher"), [0, len(START_CYPHER), len(START_CYPHER)])
        finally:
            self.driver.execute_cdp_cmd("Browser.resetPermissions", {})

    # --- privacy ---------------------------------------------------------------------------

    def test_no_network_request_and_nothing_stored(self):
        hits = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            url = f"http://127.0.0.1:{server.server_port}/"
            self.driver.get("about:blank")
            self.driver.get_log("performance")  # what came before this page
            self.browser.open_page(PAGE)
            page_url = self.driver.current_url
            self.set_keys("Owl&Lantern 7", "Tue; 22/12")
            self.encript("Nothing leaves the page.")
            for control in ("Command2", "Command4", "Command3", "Label10", "MessageBoxOk"):
                self.click(control)
            requested = self.requests()
            self.assertEqual(set(requested), {page_url})
            # What the page's own script could try, the policy stops.
            outcome = self.js("""return (async (url) => {
                const results = [];
                try { await fetch(url + 'fetch'); results.push('fetched'); }
                catch (e) { results.push('refused'); }
                await new Promise((done) => {
                  const img = new Image();
                  img.onload = () => { results.push('loaded'); done(); };
                  img.onerror = () => { results.push('refused'); done(); };
                  img.src = url + 'image';
                });
                try { eval('1'); results.push('eval ran'); } catch (e) { results.push('refused'); }
                return results;
              })(arguments[0]);""", url)
            self.assertEqual(outcome, ["refused"] * 3)
            self.assertEqual(hits, [])
            blocked = {url for url, reason in self.requests().items() if reason == "csp"}
            self.assertEqual(blocked, {url + "image"})

            policy = self.js("return document.querySelector("
                             "'meta[http-equiv=\"Content-Security-Policy\"]').content")
            self.assertTrue(policy.startswith("default-src 'none';"), policy)
            self.assertEqual(self.driver.current_url, page_url)
            self.assertNotIn("?", page_url)
            self.assertNotIn("#", page_url)
            self.assertEqual(self.js("return [document.cookie, localStorage.length,"
                                     " sessionStorage.length]"), ["", 0, 0])
            self.assertEqual(self.js("return document.forms.length"), 0)
            console = [e for e in self.driver.get_log("browser")
                       if "127.0.0.1" not in e["message"] and "eval" not in e["message"]]
            self.assertEqual(console, [])
        finally:
            server.shutdown()
            server.server_close()

    # --- screenshot ------------------------------------------------------------------------

    def test_screenshot(self):
        if not SCREENSHOT:
            self.skipTest("no --screenshot path given")
        self.encript("Meet at noon, by the bridge.\nBring the ~ 'key' & 42 maps!")
        self.js("SrcMsg.focus(); SrcMsg.setSelectionRange(0, 0);")
        self.assertTrue(self.el("Form1").screenshot(SCREENSHOT))
        with open(SCREENSHOT, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


def main():
    global PAGE, CLI, SCREENSHOT
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--page", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--screenshot")
    args, rest = parser.parse_known_args()
    PAGE, CLI, SCREENSHOT = os.path.abspath(args.page), os.path.abspath(args.cli), args.screenshot
    PageCase.page = PAGE
    for path in (PAGE, CLI):
        if not os.path.exists(path):
            sys.exit(f"page_test.py: {path} does not exist")
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
