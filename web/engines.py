# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""The three browser engines that the page is tested in, behind one small interface, so that
one set of checks (engine_test.py) runs in each:

- chromium: Debian's headless chromium through chromium-driver (browser.Browser);
- firefox: Debian's Firefox ESR, headless, over WebDriver BiDi with puppeteer-core from
  web/node_modules (firefox_bridge.mjs), since Debian has no geckodriver;
- webkit: WebKitGTK's MiniBrowser through Debian's webkit2gtk-driver (WebKitWebDriver), in an
  Xvfb server of its own, since the GTK MiniBrowser has no headless mode, and with no
  accelerated compositing, which draws black there.

All three run as root as they are (CI's case): chromium needs --no-sandbox there (browser.py),
Firefox and WebKitWebDriver need nothing. missing(name) tells what an engine lacks on this
machine, so that its test is skipped rather than failed.
"""
import importlib.util
import inspect
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIREFOX = "/usr/bin/firefox-esr"
WEBKIT_DRIVER = "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
XVFB = "/usr/bin/Xvfb"
# Each engine's window: the desktop layout, wider than the form.
WIDTH, HEIGHT = 800, 600


def _node():
    return shutil.which("node")


def missing(name):
    """What the engine `name` needs and this machine lacks (empty when it has everything)."""
    selenium = [] if importlib.util.find_spec("selenium") else ["python3-selenium"]
    if name == "chromium":
        tools = ("/usr/bin/chromium", "/usr/bin/chromedriver")
        return [t for t in tools if not os.path.exists(t)] + selenium
    if name == "webkit":
        return [t for t in (WEBKIT_DRIVER, MINIBROWSER, XVFB) if not os.path.exists(t)] + selenium
    if name == "firefox":
        lacks = [] if os.path.exists(FIREFOX) else [FIREFOX]
        if not _node():
            lacks.append("node")
        if not os.path.isdir(os.path.join(HERE, "node_modules", "puppeteer-core")):
            lacks.append("web/node_modules/puppeteer-core (npm ci --prefix web)")
        return lacks
    raise ValueError(name)


def skip_if_missing(name):
    """Ends the test with CTest's skip code, saying why, where the engine `name` cannot run
    here."""
    lacks = missing(name)
    if lacks:
        print(f"SKIP: {name}: " + ", ".join(lacks) + " not installed")
        sys.exit(77)


def start_xvfb(width, height):
    """An X server of its own, of that size: (its process, its display name ":N")."""
    # Xvfb writes the number it chose on the descriptor given.
    read, write = os.pipe()
    xvfb = subprocess.Popen([XVFB, "-displayfd", str(write), "-screen", "0",
                             f"{width}x{height}x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        return xvfb, ":" + f.readline().strip()


class SeleniumEngine:
    """An engine driven by Selenium over WebDriver classic."""

    def __init__(self, driver):
        self.driver = driver

    def open(self, url):
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver.get(url)
        WebDriverWait(self.driver, 20).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))

    def js(self, body, *args):
        return self.driver.execute_script(body, *args)

    def click(self, control):
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.ID, control).click()

    def type(self, text):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(text).perform()

    def press(self, key):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(self.driver).send_keys(getattr(Keys, key.upper())).perform()

    def control_v(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("v").key_up(
            Keys.CONTROL).perform()

    def tap(self, control):
        """A tap where the engine can emulate touch; a click elsewhere."""
        self.click(control)

    def screenshot(self, control, path):
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.ID, control).screenshot(path)

    def view_screenshot(self, path):
        """What the screen shows, as a PNG at `path`."""
        self.driver.save_screenshot(path)


# The middle of the control's box in the viewport, once it has been scrolled into view.
_CENTRE = """
const box = document.getElementById(arguments[0]);
box.scrollIntoView({block: 'center'});
const r = box.getBoundingClientRect();
return [r.left + r.width / 2, r.top + r.height / 2];"""


class Chromium(SeleniumEngine):
    # Its touch emulation makes a finger the primary pointer (pointer: coarse, hover: none).
    emulates_coarse_pointer = True

    def __init__(self, coarse=False):
        from browser import Browser
        self.browser = Browser(WIDTH, HEIGHT)
        super().__init__(self.browser.driver)

    def viewport(self, width, height, touch=True):
        """A phone's screen of that size in CSS pixels, with touch (or a window of that size
        with a mouse); None: the desktop's."""
        if width is None:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
            return
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2 if touch else 1,
            "mobile": touch})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": touch, "maxTouchPoints": 1})

    def zoom(self, scale):
        """A pinch zoom: the visual viewport `scale` times smaller than the layout's."""
        self.driver.execute_cdp_cmd("Emulation.setPageScaleFactor", {"pageScaleFactor": scale})

    def tap(self, control):
        x, y = self.js(_CENTRE, control)
        for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": kind, "touchPoints": points})

    def quit(self):
        self.browser.quit()


class WebKit(SeleniumEngine):
    # Its pointer is Xvfb's mouse: WebKitGTK's driver emulates no touch screen.
    emulates_coarse_pointer = False

    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.options import Options
        from selenium.webdriver.webkitgtk.service import Service
        self.xvfb, display = start_xvfb(WIDTH + 200, HEIGHT + 200)
        self.display = display
        self.profile = tempfile.mkdtemp(prefix="brelix-webkit-")
        options = Options()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        # The browser and its web processes take the display and a home of their own from the
        # driver's environment. Xvfb has no accelerated GL: WebKit's accelerated compositing
        # there draws the page black in screenshots, so it draws without.
        environment = dict(os.environ, DISPLAY=display, HOME=self.profile,
                           WEBKIT_DISABLE_COMPOSITING_MODE="1",
                           XDG_CACHE_HOME=os.path.join(self.profile, "cache"),
                           XDG_DATA_HOME=os.path.join(self.profile, "data"))
        saved = dict(os.environ)
        os.environ.update(environment)
        try:
            # Selenium 4.10 moved the driver's path and log into a Service, which WebKitGTK's
            # driver did not take before (Debian 12 has Selenium 4.8, Debian 13 4.24).
            if "service" in inspect.signature(webdriver.WebKitGTK).parameters:
                service = Service(executable_path=WEBKIT_DRIVER, log_path=os.devnull)
                driver = webdriver.WebKitGTK(options=options, service=service)
            else:
                driver = webdriver.WebKitGTK(executable_path=WEBKIT_DRIVER, options=options,
                                             service_log_path=os.devnull)
        except Exception:
            self._stop()
            raise
        finally:
            os.environ.clear()
            os.environ.update(saved)
        driver.set_window_size(WIDTH, HEIGHT)
        super().__init__(driver)

    def viewport(self, width, height, touch=True):
        """The window at that size in CSS pixels (WebKitGTK emulates no touch); None: the
        desktop's."""
        self.driver.set_window_size(width or WIDTH, height or HEIGHT)

    def _stop(self):
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self._stop()


class Firefox:
    """Firefox through firefox_bridge.mjs, one JSON line each way per command. A coarse one
    takes a finger for its primary pointer (pointer: coarse, hover: none) from the start, as a
    phone's Firefox does: its driver's touch emulation gives touch events, but leaves the pointer
    a mouse's."""

    emulates_coarse_pointer = True

    def __init__(self, coarse=False):
        self.profile = tempfile.mkdtemp(prefix="brelix-firefox-")
        self.bridge = subprocess.Popen(
            [_node(), os.path.join(HERE, "firefox_bridge.mjs"), FIREFOX, self.profile,
             str(WIDTH), str(HEIGHT)] + (["coarse"] if coarse else []),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8")
        try:
            self.version = self._answer()
        except Exception:
            self.bridge.kill()
            self.bridge.wait()
            shutil.rmtree(self.profile, ignore_errors=True)
            raise

    def _answer(self):
        line = self.bridge.stdout.readline()
        if not line:
            raise RuntimeError("firefox_bridge.mjs ended without an answer")
        reply = json.loads(line)
        if not reply["ok"]:
            raise RuntimeError(reply["error"])
        return reply["value"]

    def _call(self, op, *args):
        self.bridge.stdin.write(json.dumps({"op": op, "args": list(args)}) + "\n")
        self.bridge.stdin.flush()
        return self._answer()

    def open(self, url):
        self._call("open", url)

    def js(self, body, *args):
        return self._call("js", body, list(args))

    def click(self, control):
        self._call("click", control)

    def type(self, text):
        self._call("type", text)

    def press(self, key):
        self._call("press", key)

    def control_v(self):
        self._call("controlV")

    def viewport(self, width, height, touch=True):
        """A phone's screen of that size in CSS pixels, with touch (or a window of that size
        with a mouse); None: the desktop's."""
        self._call("viewport", width or WIDTH, height or HEIGHT, touch and width is not None)

    def tap(self, control):
        x, y = self.js(_CENTRE, control)
        self._call("tap", x, y)

    def screenshot(self, control, path):
        self._call("screenshot", control, os.path.abspath(path))

    def view_screenshot(self, path):
        self._call("viewScreenshot", os.path.abspath(path))

    def quit(self):
        try:
            self.bridge.stdin.write(json.dumps({"op": "quit", "args": []}) + "\n")
            self.bridge.stdin.close()
            self.bridge.wait(timeout=30)
        finally:
            if self.bridge.poll() is None:
                self.bridge.kill()
                self.bridge.wait()
            shutil.rmtree(self.profile, ignore_errors=True)


ENGINES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}
