#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""The page's choice between the window's form and its touch layout, in one browser engine
(engines.py), and the touch layout on screens that a phone makes short.

Without --touch: a mouse keeps the form, exactly as the window's rules alone lay it out, at every
window size where it fits, however short; in a narrow window cut short, as a keyboard cuts a
portrait phone's screen, each message box and its button still fit on the screen together.

With --touch, the engine's primary pointer is a finger: landscape phones get the touch layout
(every box to tap 44 x 44 px, every text 16 px, no sideways scroll), each message box and its
button fit together above a keyboard, a pinch zoom leaves the boxes as they are, and the
screenshots of a landscape phone and of one with a keyboard open are taken.

    touch_layout_test.py --engine chromium|firefox|webkit --page build-web/brelix.html [--touch]
                         [--landscape-screenshot out.png] [--half-height-screenshot out.png]
                         [unittest options]
"""
import argparse
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402
from engine_test import check_touch_layout, png_pixels  # noqa: E402

ENGINE = PAGE = LANDSCAPE_SCREENSHOT = HALF_HEIGHT_SCREENSHOT = None

# Windows that a mouse may give the page, all wide enough for the form: the desktop's, a short
# one, and the sizes of landscape phones, which a mouse must not turn into the touch layout.
MOUSE_WINDOWS = [(800, 600), (800, 400), (640, 360), (915, 412), (600, 320)]
# A narrow window: the touch layout, whatever the pointer (WebKitGTK's MiniBrowser is no
# narrower than its toolbar, about 447 px).
NARROW = 450
# Landscape phones, from the smallest common one to the largest, in CSS pixels.
LANDSCAPES = [(640, 360), (667, 375), (740, 360), (844, 390), (915, 412)]
# Screens with an on-screen keyboard over about half of them: portrait phones (the narrow
# rule, in every engine) and landscape ones (a finger's screen only).
PORTRAIT_KEYBOARDS = {"chromium": [(360, 320), (412, 457)], "firefox": [(360, 320)],
                      "webkit": [(NARROW, 320)]}
LANDSCAPE_KEYBOARDS = [(640, 180), (740, 180), (915, 206)]
# Each message box with the button that acts on it.
ACTIONS = [("SrcMsg", "Command1"), ("Cypher", "Command2")]

# Every element's place, size and computed style, one line each.
LAYOUT = """
return [...document.querySelectorAll('body, body *')].map((e) => {
  const r = e.getBoundingClientRect();
  const style = getComputedStyle(e);
  return [e.id || e.tagName, r.left, r.top, r.width, r.height,
          ...[...style].map((p) => p + ':' + style.getPropertyValue(p))].join('|');
});"""
# The touch layout's rules (the page's only media rules) taken out of the page.
WITHOUT_TOUCH_RULES = """
for (const sheet of document.styleSheets) {
  for (let i = sheet.cssRules.length - 1; i >= 0; --i) {
    if (sheet.cssRules[i] instanceof CSSMediaRule) sheet.deleteRule(i);
  }
}"""
# The box scrolled to the top of the screen, as far as the page lets it, and where it and its
# button are then.
SCROLLED_TO = """
const [boxId, buttonId] = arguments;
const box = document.getElementById(boxId);
const button = document.getElementById(buttonId);
box.scrollIntoView({block: 'start'});
const b = box.getBoundingClientRect();
const k = button.getBoundingClientRect();
const hit = document.elementFromPoint(k.left + k.width / 2, k.top + k.height / 2);
return {box: [b.top, b.bottom], button: [k.top, k.bottom, k.width, k.height],
        screen: innerHeight, reached: hit === button,
        lines: box.clientHeight / (1.2 * parseFloat(getComputedStyle(box).fontSize))};"""


class LayoutCase(unittest.TestCase):
    touch = False

    @classmethod
    def setUpClass(cls):
        kind = engines.ENGINES[ENGINE]
        cls.engine = kind(coarse=True) if cls.touch else kind()

    @classmethod
    def tearDownClass(cls):
        cls.engine.quit()

    def js(self, body, *args):
        return self.engine.js(body, *args)

    def at(self, width, height, touch=True):
        self.engine.viewport(width, height, touch)
        self.addCleanup(self.engine.viewport, None, None)
        self.engine.open("file://" + PAGE)
        self.assertEqual(self.js("return innerWidth"), width)

    def check_boxes_fit_with_their_buttons(self):
        """Each message box, scrolled to the top of the screen, has its button on the screen
        under it, in reach of a finger, and still shows a few lines. Paste's notice, which
        has a place of its own, is not shown meanwhile."""
        self.js("Notice.textContent = ''")
        for box, button in ACTIONS:
            got = self.js(SCROLLED_TO, box, button)
            top, _ = got["box"]
            button_top, button_bottom, width, height = got["button"]
            self.assertGreaterEqual(top, 0, f"{box} starts on the screen: {got}")
            self.assertGreater(button_top, top, f"{button} stands under {box}")
            self.assertLessEqual(button_bottom, got["screen"], f"{button} is on the screen: {got}")
            self.assertGreaterEqual(min(width, height), 44, button)
            self.assertTrue(got["reached"], f"{button} is covered")
            self.assertGreaterEqual(got["lines"], 3, f"{box} shows three lines at least")


class FormTest(LayoutCase):
    def test_a_mouse_keeps_the_form_at_every_size_it_fits(self):
        for width, height in MOUSE_WINDOWS:
            with self.subTest(f"{width}x{height}"):
                self.at(width, height, touch=False)
                self.assertEqual(self.js("const r = Form1.getBoundingClientRect();"
                                         " return [r.width, r.height]"), [456, 299])
                laid_out = self.js(LAYOUT)
                self.js(WITHOUT_TOUCH_RULES)
                self.assertEqual(laid_out, self.js(LAYOUT), "the window's rules alone")
        # Where the touch layout does apply, the same comparison tells it from the form.
        self.at(NARROW, 600, touch=False)
        laid_out = self.js(LAYOUT)
        self.js(WITHOUT_TOUCH_RULES)
        self.assertNotEqual(laid_out, self.js(LAYOUT))

    def test_a_box_and_its_button_fit_above_a_keyboard_in_portrait(self):
        for width, height in PORTRAIT_KEYBOARDS[ENGINE]:
            with self.subTest(f"{width}x{height}"):
                self.at(width, height)
                self.assertEqual(self.js("return getComputedStyle(Form1).display"), "grid")
                self.check_boxes_fit_with_their_buttons()


class TouchTest(LayoutCase):
    touch = True

    def test_landscape_phones_get_the_touch_layout(self):
        for width, height in LANDSCAPES:
            with self.subTest(f"{width}x{height}"):
                self.at(width, height)
                check_touch_layout(self, self.engine, f"{ENGINE} {width}x{height}")

    def test_a_box_and_its_button_fit_above_a_keyboard_in_landscape(self):
        for width, height in LANDSCAPE_KEYBOARDS:
            with self.subTest(f"{width}x{height}"):
                self.at(width, height)
                check_touch_layout(self, self.engine, f"{ENGINE} {width}x{height}")
                self.check_boxes_fit_with_their_buttons()

    def test_a_pinch_zoom_leaves_the_boxes_as_they_are(self):
        if not hasattr(self.engine, "zoom"):
            self.skipTest(f"{ENGINE}'s driver has no pinch zoom")
        self.at(*LANDSCAPES[0])
        height = "return SrcMsg.getBoundingClientRect().height"
        before = self.js(height)
        self.engine.zoom(2)
        self.addCleanup(self.engine.zoom, 1)
        # The visual viewport is half as high now; the resize is told before the next frame.
        self.js("return new Promise((done) => requestAnimationFrame(() => setTimeout(done)))")
        self.assertEqual(self.js("return visualViewport.scale"), 2)
        self.assertEqual(self.js(height), before)

    def screenshot(self, path, width, height, scroll):
        self.at(width, height)
        self.set_message("Meet at noon, by the bridge.\nBring the ~ 'key' & 42 maps!")
        self.js(scroll)
        self.engine.view_screenshot(path)
        shot_width, shot_height, pixels = png_pixels(path)
        self.assertGreater(shot_width, shot_height)
        self.assertGreater(len(set(pixels)), 100)

    def set_message(self, message):
        self.js("SrcMsg.value = arguments[0]", message)
        self.engine.click("Command1")
        self.js("SrcMsg.focus(); SrcMsg.setSelectionRange(0, 0);")

    def test_landscape_screenshot(self):
        if not LANDSCAPE_SCREENSHOT:
            self.skipTest("no --landscape-screenshot path given")
        self.screenshot(LANDSCAPE_SCREENSHOT, *LANDSCAPES[-1], "scrollTo(0, 0)")

    def test_half_height_screenshot(self):
        if not HALF_HEIGHT_SCREENSHOT:
            self.skipTest("no --half-height-screenshot path given")
        self.screenshot(HALF_HEIGHT_SCREENSHOT, *LANDSCAPE_KEYBOARDS[0],
                        "SrcMsg.scrollIntoView({block: 'start'})")


def main():
    global ENGINE, PAGE, LANDSCAPE_SCREENSHOT, HALF_HEIGHT_SCREENSHOT
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--engine", required=True, choices=sorted(engines.ENGINES))
    parser.add_argument("--page", required=True)
    parser.add_argument("--touch", action="store_true")
    parser.add_argument("--landscape-screenshot")
    parser.add_argument("--half-height-screenshot")
    args, rest = parser.parse_known_args()
    engines.skip_if_missing(args.engine)
    if args.touch and not engines.ENGINES[args.engine].emulates_coarse_pointer:
        print(f"SKIP: {args.engine}: its driver emulates no touch screen (pointer: coarse)")
        sys.exit(77)
    ENGINE, PAGE = args.engine, os.path.abspath(args.page)
    LANDSCAPE_SCREENSHOT, HALF_HEIGHT_SCREENSHOT = (args.landscape_screenshot,
                                                    args.half_height_screenshot)
    if not os.path.exists(PAGE):
        sys.exit(f"touch_layout_test.py: {PAGE} does not exist")
    test = "TouchTest" if args.touch else "FormTest"
    unittest.main(argv=[sys.argv[0], *rest], defaultTest=test)


if __name__ == "__main__":
    main()
