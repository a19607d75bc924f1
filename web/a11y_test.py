#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""The page brelix.html as a screen-reader or keyboard user meets it, in Debian's headless
chromium: axe-core's rules (web/node_modules, from web/package-lock.json), what chromium's
accessibility tree tells of the controls, the fixed check boxes under every input path, and the
main job done by keyboard alone with the focus checked after each message box.

    a11y_test.py --page build-web/brelix.html [unittest options]
"""
import argparse
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
AXE = os.path.join(HERE, "node_modules", "axe-core", "axe.min.js")


def skip_unless_tools():
    """Exits with CTest's skip code where the browser, its driver or axe-core is missing."""
    import importlib.util
    missing = [tool for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver")
               if not os.path.exists(tool)]
    if importlib.util.find_spec("selenium") is None:
        missing.append("python3-selenium")
    if not os.path.exists(AXE):
        missing.append("axe-core (npm ci --prefix web)")
    if missing:
        print("SKIP: " + ", ".join(missing) + " not installed")
        sys.exit(77)


skip_unless_tools()
sys.path.insert(0, HERE)
from browser import PageCase  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

PAGE = None

# The window's own colours, kept in the desktop layout: the magenta title, the white version
# and the greyed caption of the private-key box stand on the light face below AA's contrast.
WINDOW_FACE_CONTRAST = {"#Label8", "#Label10", "#Label11"}
TAB_CYCLE = ["SrcMsg", "Cypher", "InMsg", "Command1", "Command2", "PP_key", "GK_key", "Grok",
             "Kod", "Command3", "Command4", "Command5", "Web"]
MESSAGE = "Meet at noon, by the bridge.\nBring the ~ 'key' & 42 maps!\n"


class PageA11yTest(PageCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(AXE, encoding="utf-8") as f:
            cls.axe_source = f.read()

    # --- helpers ---------------------------------------------------------------------------

    def focused(self):
        return self.js("return document.activeElement.id")

    def settled(self, probe, expected, seconds=5):
        """probe() once it gives `expected`, or its last answer after `seconds`: what a closed
        <dialog> or the clipboard hands back comes in a task of its own, late on a busy machine."""
        deadline = time.monotonic() + seconds
        while (got := probe()) != expected and time.monotonic() < deadline:
            time.sleep(0.02)
        return got

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def shift_tab(self):
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(
            Keys.SHIFT).perform()

    def tab_to(self, control):
        """Tabs forward until `control` has the focus, at most once round the cycle."""
        for _ in TAB_CYCLE:
            if self.focused() == control:
                return
            self.keys(Keys.TAB)
        self.assertEqual(self.focused(), control)

    def dialog(self):
        """(title, prompt) of the open message box, or None."""
        return self.js("""
            if (!MessageBox.open) return null;
            return [MessageBoxTitle.textContent, MessageBoxPrompt.textContent];""")

    def axe(self):
        """axe-core's violations on the page as it is: {rule: (impact, [target, ...])}."""
        self.js(self.axe_source)
        result = self.js("""
            return axe.run(document, {resultTypes: ['violations']}).then((r) => ({
              violations: r.violations.map((v) => [v.id, v.impact,
                                                   v.nodes.map((n) => n.target.join(' '))]),
              incomplete: r.incomplete.map((v) => [v.id, v.nodes.map((n) => n.target.join(' '))]),
            }));""")
        print(f"\naxe-core on {self.js('return innerWidth')} px: violations "
              f"{result['violations']}, needs review {result['incomplete']}", file=sys.stderr)
        return {rule: (impact, targets) for rule, impact, targets in result["violations"]}

    def ax_node(self, control):
        """Chromium's accessibility node of the element with id `control`, as a dictionary of
        role, name, description and properties."""
        document = self.driver.execute_cdp_cmd("DOM.getDocument", {"depth": 0})
        node = self.driver.execute_cdp_cmd("DOM.querySelector", {
            "nodeId": document["root"]["nodeId"], "selector": "#" + control})
        tree = self.driver.execute_cdp_cmd("Accessibility.getPartialAXTree", {
            "nodeId": node["nodeId"], "fetchRelatives": False})
        ax = tree["nodes"][0]
        found = {"role": ax["role"]["value"], "name": ax.get("name", {}).get("value"),
                 "description": ax.get("description", {}).get("value")}
        for prop in ax.get("properties", []):
            found[prop["name"]] = prop["value"].get("value")
        return found

    # --- axe-core --------------------------------------------------------------------------

    def test_axe_finds_only_the_window_faces_contrast_in_the_desktop_layout(self):
        violations = self.axe()
        self.assertEqual(set(violations), {"color-contrast"}, violations)
        self.assertEqual(set(violations["color-contrast"][1]), WINDOW_FACE_CONTRAST)

    def test_axe_finds_nothing_with_a_message_box_open(self):
        self.js("Label10.click()")
        self.assertIsNotNone(self.dialog())
        violations = self.axe()
        violations.pop("color-contrast", None)
        self.assertEqual(violations, {})

    def test_axe_finds_nothing_in_the_phone_layout(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 360, "height": 640, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.browser.open_page(PAGE)
            self.assertEqual(self.axe(), {})
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_axe_finds_nothing_in_the_phone_layout_with_its_notice_or_a_message_box(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 412, "height": 915, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.browser.open_page(PAGE)
            self.js("navigator.clipboard.readText = () => Promise.reject(new Error('refused'));"
                    "Command3.click();")
            self.js("return new Promise((done) => setTimeout(done, 100))")
            self.assertTrue(self.js("return Notice.textContent"))
            self.assertEqual(self.axe(), {})
            self.js("Label10.click()")
            self.assertIsNotNone(self.dialog())
            self.assertEqual(self.axe(), {})
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    # --- what assistive technology is told -------------------------------------------------

    def test_the_title_is_the_one_heading_and_a_button_outside_the_tab_cycle(self):
        self.assertEqual(self.js("return [...document.querySelectorAll('h1')]"
                                 ".map((h) => h.textContent)"), ["Brelix"])
        self.assertEqual(self.js("return [...document.querySelectorAll('[tabindex]')]"
                                 ".filter((e) => e.tabIndex > 0).map((e) => e.id)"), [])
        title = self.ax_node("Label10")
        self.assertEqual((title["role"], title["name"], title["keyshortcuts"]),
                         ("button", "Brelix", "F1"))
        self.assertEqual(self.ax_node("Title")["role"], "heading")
        # The DOM order alone gives the window's tab cycle, the title out of it.
        seen = [self.focused()]
        for _ in TAB_CYCLE:
            self.keys(Keys.TAB)
            seen.append(self.focused())
        self.assertEqual(seen, TAB_CYCLE + ["SrcMsg"])

    def test_controls_are_labelled_and_described(self):
        named = {"SrcMsg": "Out Going Message", "Cypher": "Cypher Text",
                 "InMsg": "In Coming Message", "Grok": "GROK", "Kod": "KOD", "Puk": "PUK",
                 "Pik": "PIK", "PP_key": "Use Private Key / Public Key",
                 "GK_key": "Use Group Key & Key of the Day", "Web": "Web Fix",
                 "Command1": "Encript", "Command2": "Decript", "Command3": "Paste",
                 "Command4": "Copy", "Command5": "New"}
        descriptions = set()
        for control, name in named.items():
            with self.subTest(control=control):
                node = self.ax_node(control)
                self.assertEqual(node["name"], name)
                self.assertTrue(node["description"] and node["description"].endswith("."),
                                node["description"])
                descriptions.add(node["description"])
        self.assertEqual(len(descriptions), len(named))
        self.assertEqual(self.ax_node("Command1")["description"],
                         "Enciphers the outgoing message into the cipher text box.")

    # --- the fixed check boxes -------------------------------------------------------------

    def test_the_fixed_check_boxes_stay_under_every_input_path(self):
        paths = {
            "mouse": lambda box: self.driver.find_element("id", box).click(),
            "Space": lambda box: (self.js(f"{box}.focus()"), self.keys(" ")),
            # What assistive technology's default action and a label's click do.
            "click()": lambda box: self.js(f"{box}.click()"),
            # A tool that sets the value and tells so with the input and change events alone.
            "input": lambda box: self.js(
                f"{box}.checked = !{box}.checked;"
                f"{box}.dispatchEvent(new Event('input', {{bubbles: true}}));"),
            "change": lambda box: self.js(
                f"{box}.checked = !{box}.checked;"
                f"{box}.dispatchEvent(new Event('change', {{bubbles: true}}));"),
        }
        for path, change in paths.items():
            with self.subTest(path=path):
                for box, checked in (("GK_key", True), ("PP_key", False)):
                    change(box)
                    self.assertEqual(self.js(f"return {box}.checked"), checked, box)
                # Web Fix follows the same path.
                web = self.js("return Web.checked")
                change("Web")
                self.assertEqual(self.js("return Web.checked"), not web)

    # --- by keyboard alone -----------------------------------------------------------------

    def test_message_boxes_keep_the_focus_close_with_escape_and_give_it_back(self):
        self.tab_to("Command2")
        self.keys(Keys.F1)
        self.assertEqual(self.dialog(), ["Brelix MessageBox", "Thank You for using Brelix"])
        self.assertEqual(self.focused(), "MessageBoxOk")
        for move in (lambda: self.keys(Keys.TAB), self.shift_tab):
            move()
            self.assertEqual(self.focused(), "MessageBoxOk", "the focus stays in the box")
        self.keys(Keys.ESCAPE)
        self.assertIsNone(self.dialog())
        self.assertEqual(self.settled(self.focused, "Command2"), "Command2")

        # A key refused as the focus leaves its box: the box gets it back, its text selected.
        for box, prompt in (("Grok", "The group key (GROK) is too long."),
                            ("Kod", "The key of the day (KOD) is too long.")):
            with self.subTest(box=box):
                self.tab_to(box)
                self.js(f"{box}.value = '~'.repeat(5840)")
                self.keys(Keys.TAB)
                self.assertEqual(self.dialog(), ["Brelix MessageBox", prompt])
                self.assertEqual(self.focused(), "MessageBoxOk")
                self.keys(Keys.ESCAPE)
                self.assertIsNone(self.dialog())
                self.assertEqual(self.settled(self.focused, box), box)
                self.assertEqual(self.js(f"return [{box}.selectionStart, {box}.selectionEnd]"),
                                 [0, 5840])
                # Typing replaces the selected key; then Tab goes on as the window's.
                self.keys("Mended 1")
                self.keys(Keys.TAB)
                self.assertIsNone(self.dialog())
                self.assertEqual(self.js(f"return {box}.value"), "Mended 1")
                self.assertEqual(self.focused(), "Kod" if box == "Grok" else "Command3")

    def test_round_trip_by_keyboard(self):
        self.driver.execute_cdp_cmd("Browser.grantPermissions",
                                    {"permissions": ["clipboardReadWrite"]})
        self.tab_to("Command5")
        self.keys(Keys.ENTER)  # New: the outgoing message emptied, the focus in it
        self.assertEqual(self.focused(), "SrcMsg")
        self.keys(MESSAGE.replace("\n", Keys.ENTER))
        self.tab_to("Command1")
        self.keys(Keys.ENTER)
        cipher = self.js("return Cypher.value")
        self.assertNotIn("Paste cypher text", cipher)
        self.tab_to("Command4")
        self.keys(" ")  # Copy: the focus on Encript
        self.assertEqual(self.focused(), "Command1")
        self.js("Cypher.value = ''")
        self.tab_to("Command3")
        self.keys(Keys.ENTER)  # Paste: the focus on Decript once the clipboard answers
        self.assertEqual(self.settled(lambda: self.js("return Cypher.value"), cipher), cipher)
        self.assertEqual(self.settled(self.focused, "Command2"), "Command2")
        self.keys(Keys.ENTER)
        self.assertEqual(self.js("return InMsg.value"), MESSAGE)
        # The about box by F1, closed with Enter on its OK: the focus back on Decript.
        self.keys(Keys.F1)
        self.assertEqual(self.focused(), "MessageBoxOk")
        self.keys(Keys.ENTER)
        self.assertIsNone(self.dialog())
        self.assertEqual(self.settled(self.focused, "Command2"), "Command2")


def main():
    global PAGE
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--page", required=True)
    args, rest = parser.parse_known_args()
    PAGE = os.path.abspath(args.page)
    PageCase.page = PAGE
    if not os.path.exists(PAGE):
        sys.exit(f"a11y_test.py: {PAGE} does not exist")
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
