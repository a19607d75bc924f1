# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Debian's chromium, headless, driven through chromium-driver by Selenium: the browser that the
page's tests and its benchmark open the page in. Each browser gets a fresh profile of its own,
removed when it quits, and is kept from every network service that chromium itself would call.
"""
import os
import shutil
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


class Browser:
    """A started headless chromium; quit() ends it and removes its profile. Given an X
    `display`, it opens a window there instead, with the prompts that a headless one answers
    by itself."""

    def __init__(self, width=800, height=600, display=None):
        self.profile = tempfile.mkdtemp(prefix="brelix-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        # A window keeps its passwords out of any desktop keyring.
        own = ["--password-store=basic"] if display else ["--headless"]
        for flag in (*own, "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-extensions", "--disable-default-apps",
                     "--disable-dev-shm-usage", "--no-default-browser-check",
                     f"--window-size={width},{height}", f"--user-data-dir={self.profile}"):
            options.add_argument(flag)
        # Chromium's sandbox cannot start for root; as any other user it stays on.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        # Every network event of the page, read back by the tests.
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        environment = dict(os.environ, DISPLAY=display) if display else None
        service = Service(CHROMEDRIVER, log_path=os.devnull, env=environment)
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise

    def open_page(self, path):
        """Opens the page from disk and waits until its engine is ready."""
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver.get("file://" + os.path.abspath(path))
        WebDriverWait(self.driver, 20).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


class PageCase(unittest.TestCase):
    """Tests of one page in one headless chromium that the whole class shares; each test starts
    on a freshly opened page. `page` is the page's path, set before the tests run."""

    page = None

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        self.browser.open_page(self.page)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)
