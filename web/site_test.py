#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""The hosted site (build-web/site) behind a real web server: Debian's nginx, started by the
test on a loopback port with the project's own configuration (web/hosting/nginx.conf) in a
server of its own, and Debian's headless chromium. The site installs (chromium finds its
manifest complete); its policy is the page's, with the manifest, its icons and the worker let in
from the site itself and nothing more; the server's headers forbid framing it, and another
origin's frame cannot show it; once visited, it enciphers with the server stopped, and keeps the
page it first had until a new version is published; a new version announces itself with its
page's checksum and runs once the user asks for it (in chromium, and in Firefox and WebKit with
--engine).

    site_test.py --site build-web/site --page build-web/brelix.html --cli build/cli/brelix-cli
                 [--engine chromium|firefox|webkit] [unittest options]
"""
import argparse
import hashlib
import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402
import engines  # noqa: E402

NGINX = "/usr/sbin/nginx"
HERE = os.path.dirname(os.path.abspath(__file__))
HOSTING = os.path.join(HERE, "hosting")
AXE = os.path.join(HERE, "node_modules", "axe-core", "axe.min.js")
SITE = PAGE = CLI = None
ENGINE = "chromium"

# Served as it is, by a server that runs as this user, in the foreground, with every file it
# writes in its own folder, and the site's own headers from the project's configuration.
kConfig = """
daemon off;
master_process off;
pid {dir}/nginx.pid;
error_log {dir}/error.log;
events {{ worker_connections 64; }}
http {{
  include /etc/nginx/mime.types;
  access_log {dir}/access.log;
  client_body_temp_path {dir}/body;
  proxy_temp_path {dir}/proxy;
  fastcgi_temp_path {dir}/fastcgi;
  uwsgi_temp_path {dir}/uwsgi;
  scgi_temp_path {dir}/scgi;
  server {{
    listen 127.0.0.1:{port};
    root {root};
    include {hosting}/nginx.conf;
  }}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebServer:
    """nginx serving `root` on 127.0.0.1:port until stop()."""

    def __init__(self, root, port):
        self.dir = tempfile.mkdtemp(prefix="brelix-nginx-")
        self.port = port
        config = os.path.join(self.dir, "nginx.conf")
        with open(config, "w") as f:
            f.write(kConfig.format(dir=self.dir, port=port, root=root, hosting=HOSTING))
        self.process = subprocess.Popen(
            [NGINX, "-p", self.dir, "-e", os.path.join(self.dir, "error.log"), "-c", config],
            stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not self.answers():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("nginx did not start: " + self.log())
            time.sleep(0.05)

    def answers(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def log(self):
        with open(os.path.join(self.dir, "error.log"), errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        shutil.rmtree(self.dir, ignore_errors=True)


def page_policy(path):
    with open(path, encoding="utf-8") as f:
        return re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', f.read())[1]


def project_version():
    """The version of the top-level CMakeLists.txt, which the page and its worker carry."""
    with open(os.path.join(HERE, "..", "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(brelix VERSION ([0-9.]+)", f.read(), re.M)[1]


def next_version(version):
    parts = version.split(".")
    return ".".join(parts[:-1] + [str(int(parts[-1]) + 1)])


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class StaticServer:
    """Python's own server of `root` on localhost:port, with no headers of the site's: another
    origin than nginx's 127.0.0.1."""

    def __init__(self, root):
        handler = lambda *a, **k: Quiet(*a, directory=root, **k)  # noqa: E731
        self.server = http.server.ThreadingHTTPServer(("localhost", 0), handler)
        self.url = f"http://localhost:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class ServedSite(unittest.TestCase):
    """A copy of the site of its own, which a test may publish a new version into, behind nginx,
    and a fresh browser of the engine `engine_name` (None: none)."""

    engine_name = "chromium"

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="brelix-site-")
        self.addCleanup(shutil.rmtree, self.root, True)
        shutil.copytree(SITE, self.root, dirs_exist_ok=True)
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}/"
        self.server = WebServer(self.root, self.port)
        self.addCleanup(lambda: self.server.stop())
        if self.engine_name:
            self.engine = engines.ENGINES[self.engine_name]()
            self.addCleanup(self.engine.quit)
            self.driver = getattr(self.engine, "driver", None)

    def js(self, body, *args):
        return self.engine.js(body, *args)

    def visit(self):
        """Opens the site and waits until its service worker controls the page. A document that
        was still loading when the first worker claimed the site's pages can be passed over by
        the claim and stay uncontrolled (Chromium, under load), and one whose worker's `ready`
        never settles within the script's time (WebKit, under load, once in many runs) would
        end the test; either is opened again, as a user's next visit would be."""
        for _ in range(3):
            self.engine.open(self.url)
            if self.js("""return Promise.race([
                navigator.serviceWorker.ready.then(() => new Promise((done) => {
                  if (navigator.serviceWorker.controller) return done(true);
                  navigator.serviceWorker.addEventListener('controllerchange', () => done(true));
                  setTimeout(() => done(false), 5000);
                })),
                new Promise((done) => setTimeout(() => done(false), 10000))]);"""):
                return
        self.fail(f"no service worker took {self.url} over in three visits")

    def settled(self, probe, expected, seconds=30):
        """The value of `probe` once it is `expected`, or when `seconds` have passed; a page
        between two documents is asked again."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                value = self.js(probe)
            except Exception as failure:  # a reload under way
                value = failure
            if value == expected or time.monotonic() > deadline:
                return value
            time.sleep(0.1)

    # --- Versions -------------------------------------------------------------------------

    # The line under the form and the announcement of a waiting version, as a reader finds them.
    kRelease = """
        return document.documentElement.dataset.ready === 'true' &&
               [Version.textContent, UpdateReady.textContent, UpdateReload.hidden,
                UpdateReady.getAttribute('role')];"""

    def release(self, running, ready=None):
        """What kRelease reads with (version, checksum) `running`, and `ready` waiting."""
        line = f"Brelix {running[0]}, page SHA-256: {running[1]}"
        if ready is None:
            return [line, "", True, "status"]
        return [line, f"Brelix {ready[0]} is ready, page SHA-256: {ready[1]}", False, "status"]

    def publish(self, version):
        """Builds the site again from the same sources as `version` and puts it on the host in
        place of the old; returns (version, checksum of its page)."""
        out = tempfile.mkdtemp(prefix="brelix-site-v2-")
        self.addCleanup(shutil.rmtree, out, True)
        built = os.path.dirname(PAGE)
        subprocess.run([sys.executable, os.path.join(HERE, "assemble_site.py"),
                        "--site-source", os.path.join(HERE, "site"),
                        "--markup", os.path.join(HERE, "page.html"),
                        "--form-markup", os.path.join(built, "form_controls.html"),
                        "--style", os.path.join(HERE, "page.css"),
                        "--form-style", os.path.join(built, "form_places.css"),
                        "--form-caption", os.path.join(built, "form_caption.txt"),
                        "--script", os.path.join(HERE, "page.js"),
                        "--engine-js", os.path.join(built, "brelix_engine.js"),
                        "--engine-wasm", os.path.join(built, "brelix_engine.wasm"),
                        "--version", version, "--out", out], check=True)
        shutil.copytree(out, self.root, dirs_exist_ok=True)
        return version, sha256(os.path.join(out, "index.html"))

    def announced(self):
        """Visits the site, publishes the next version and visits it again: the old version runs
        and the new one is announced. Returns (old, new) as (version, checksum)."""
        old = (project_version(), sha256(os.path.join(self.root, "index.html")))
        self.visit()
        # The first worker takes the page over without a word and without a reload.
        self.assertEqual(self.settled(self.kRelease, self.release(old)), self.release(old))
        new = self.publish(next_version(old[0]))
        self.engine.open(self.url)
        self.assertEqual(self.settled(self.kRelease, self.release(old, new)),
                         self.release(old, new))
        return old, new


class UpdateFlowTest(ServedSite):
    """From one version to the next in the engine that --engine names."""

    engine_name = None

    def setUp(self):
        self.engine_name = ENGINE
        super().setUp()

    def test_a_new_version_waits_announced_until_the_user_reloads(self):
        # An engine that gives a loopback page no service worker has no update to announce.
        self.engine.open(self.url)
        if not self.js("return 'serviceWorker' in navigator"):
            self.skipTest(f"{ENGINE} gives {self.url} no service worker")
        old, new = self.announced()
        # Reloads alone keep the old version running, and announce the new one each time.
        for _ in range(2):
            self.engine.open(self.url)
            self.assertEqual(self.settled(self.kRelease, self.release(old, new)),
                             self.release(old, new))
        self.engine.click("UpdateReload")
        self.assertEqual(self.settled(self.kRelease, self.release(new)), self.release(new))
        self.assertEqual(self.js("return caches.keys()"), ["brelix-" + new[0]])
        message = "The new version, and still the same cipher text."
        self.js("SrcMsg.value = arguments[0]", message)
        self.engine.click("Command1")
        self.assertEqual(self.js("return Cypher.value"), cases.cli(CLI, "encrypt", message))


class HeadersTest(ServedSite):
    """The headers of web/hosting/nginx.conf, read with no browser."""

    engine_name = None

    def fetch(self, path):
        try:
            with urllib.request.urlopen(self.url + path) as answer:
                return answer.status, answer.headers
        except urllib.error.HTTPError as refusal:
            return refusal.code, refusal.headers

    def test_every_answer_forbids_framing_and_sniffing_and_the_worker_is_not_cached(self):
        for path, status, kind in (("", 200, "text/html"), ("index.html?from=home", 200,
                                                             "text/html"),
                                   ("sw.js", 200, "application/javascript"),
                                   ("manifest.webmanifest", 200, "application/manifest+json"),
                                   ("icons/brelix-192.png", 200, "image/png"),
                                   ("no-such-file", 404, None)):
            with self.subTest(path=path):
                code, headers = self.fetch(path)
                self.assertEqual(code, status)
                if kind:
                    self.assertEqual(headers.get_content_type(), kind)
                policies = headers.get_all("Content-Security-Policy")
                self.assertEqual(len(policies or []), 1, policies)
                directives = dict(d.strip().split(" ", 1) for d in policies[0].split(";"))
                self.assertEqual(directives["frame-ancestors"], "'none'")
                self.assertEqual(directives["base-uri"], "'none'")
                self.assertEqual(headers.get_all("X-Content-Type-Options"), ["nosniff"])
                self.assertEqual(headers.get_all("X-Frame-Options"), ["DENY"])
                self.assertEqual(headers.get_all("Cache-Control"),
                                 ["no-cache"] if path == "sw.js" else None)

    def test_apaches_snippet_sets_the_same_headers(self):
        with open(os.path.join(HOSTING, "nginx.conf"), encoding="utf-8") as f:
            nginx = f.read()
        with open(os.path.join(HOSTING, "apache.conf"), encoding="utf-8") as f:
            apache = f.read()
        outside = re.sub(r"(?ms)^location .*?^}", "", nginx)
        worker = re.search(r"(?ms)^location [^{]*sw[^{]*\{(.*?)^}", nginx)[1]
        pairs = r'(?m)^\s*add_header ([\w-]+) "([^"]*)" always;'
        site = dict(re.findall(pairs, outside))
        self.assertIn("Content-Security-Policy", site)
        self.assertEqual(dict(re.findall(r'(?m)^Header always set ([\w-]+) "([^"]*)"$',
                                         re.sub(r"(?s)<Files.*?</Files>", "", apache))), site)
        self.assertEqual(dict(re.findall(pairs, worker)), dict(site, **{"Cache-Control":
                                                                        "no-cache"}))
        self.assertRegex(re.search(r'(?s)<Files "sw\.js">(.*?)</Files>', apache)[1],
                         r'Header always set Cache-Control "no-cache"')
        self.assertIn("AddType application/manifest+json .webmanifest", apache)


class SiteTest(ServedSite):
    def test_another_origin_cannot_show_it_in_a_frame(self):
        framer = tempfile.mkdtemp(prefix="brelix-framer-")
        self.addCleanup(shutil.rmtree, framer, True)
        # The same page from a server without the site's headers shows in the same frame: what
        # keeps the site out is its headers.
        shutil.copyfile(os.path.join(self.root, "index.html"), os.path.join(framer, "copy.html"))
        with open(os.path.join(framer, "frame.html"), "w", encoding="utf-8") as f:
            f.write(f"""<!DOCTYPE html><title>Framing</title>
<iframe id="hosted" src="{self.url}" onload="this.dataset.loaded = 1"></iframe>
<iframe id="unguarded" src="copy.html" onload="this.dataset.loaded = 1"></iframe>""")
        other = StaticServer(framer)
        self.addCleanup(other.stop)
        self.assertNotEqual(other.url, self.url)
        self.driver.get(other.url + "frame.html")
        self.assertEqual(self.settled("return [...document.querySelectorAll('iframe')]"
                                      ".map((f) => f.dataset.loaded)", ["1", "1"]), ["1", "1"])
        for frame, shown in (("hosted", False), ("unguarded", True)):
            with self.subTest(frame=frame):
                self.driver.switch_to.frame(frame)
                try:
                    self.assertEqual(self.js("return !!document.getElementById('Form1')"), shown)
                finally:
                    self.driver.switch_to.default_content()
        blocked = [e["message"] for e in self.driver.get_log("browser")
                   if "frame-ancestors" in e["message"]]
        self.assertTrue(blocked, "chromium did not report the refused frame")

    def test_a_page_from_disk_gives_its_version_alone(self):
        self.engine.open("file://" + PAGE)
        self.assertEqual(self.js(self.kRelease),
                         [f"Brelix {project_version()}", "", True, "status"])

    def test_a_version_published_over_a_waiting_one_takes_its_place(self):
        old, new = self.announced()
        newer = self.publish(next_version(new[0]))
        self.engine.open(self.url)
        self.assertEqual(self.settled(self.kRelease, self.release(old, newer)),
                         self.release(old, newer))
        self.engine.click("UpdateReload")
        self.assertEqual(self.settled(self.kRelease, self.release(newer)), self.release(newer))

    def test_the_announcement_fits_a_phone(self):
        self.engine.viewport(360, 640)
        self.announced()
        fit = self.js("""
            const root = document.documentElement, button = UpdateReload.getBoundingClientRect();
            return {scroll: root.scrollWidth <= root.clientWidth,
                    button: button.width >= 44 && button.height >= 44,
                    fonts: [...document.querySelectorAll('#Release *')]
                        .map((e) => parseFloat(getComputedStyle(e).fontSize))
                        .every((size) => size >= 16)};""")
        self.assertEqual(fit, {"scroll": True, "button": True, "fonts": True})

    def test_the_version_line_and_announcement_pass_axe(self):
        if not os.path.exists(AXE):
            self.skipTest("axe-core not installed (npm ci --prefix web)")
        self.announced()
        with open(AXE, encoding="utf-8") as f:
            self.js(f.read())
        violations = self.js("""
            return axe.run({include: [['#Release']]}, {resultTypes: ['violations']})
                .then((r) => r.violations.map((v) => [v.id, v.nodes.map((n) => n.target)]));""")
        self.assertEqual(violations, [])
        # A reader meets the line and the announcement as text, in the page's order: under
        # the form, before the button that takes the new version.
        self.assertEqual(self.js("""
            return [...document.querySelectorAll('main, #Version, #UpdateReady, #UpdateReload')]
                .map((e) => e.id);"""), ["Form1", "Version", "UpdateReady", "UpdateReload"])


    def enciphers(self):
        message = "Offline, and still the same cipher text."
        self.js("SrcMsg.value = arguments[0]", message)
        self.engine.click("Command1")
        self.assertEqual(self.js("return Cypher.value"), cases.cli(CLI, "encrypt", message))

    def test_installs_with_the_pages_policy_and_only_its_own_files_added(self):
        self.visit()
        self.assertEqual(self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}),
                         {"installabilityErrors": []})
        manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest["url"], self.url + "manifest.webmanifest")
        self.assertEqual(manifest["errors"], [])
        self.assertEqual(self.js("return navigator.serviceWorker.controller.scriptURL"),
                         self.url + "sw.js")
        policy = self.js("return document.querySelector("
                         "'meta[http-equiv=\"Content-Security-Policy\"]').content")
        self.assertEqual(policy, page_policy(PAGE).replace(
            "; base-uri", "; img-src 'self'; manifest-src 'self'; worker-src 'self'; base-uri"))
        self.assertEqual(self.driver.get_log("browser"), [])
        self.enciphers()

    def test_works_offline_and_keeps_its_page_until_a_new_version(self):
        self.visit()
        title = self.driver.title
        self.server.stop()
        self.assertFalse(self.server.answers())
        for url in (self.url, self.url + "index.html?from=home-screen"):
            with self.subTest(url=url):
                self.engine.open(url)
                self.enciphers()

        # The same version with another page on the host: the kept page stays.
        index = os.path.join(self.root, "index.html")
        with open(index, encoding="utf-8") as f:
            page = f.read()
        with open(index, "w", encoding="utf-8") as f:
            f.write(page.replace("<title>", "<title>Changed "))
        self.server = WebServer(self.root, self.port)
        self.engine.open(self.url)
        self.assertEqual(self.js("return navigator.serviceWorker.getRegistration()"
                                 ".then((r) => r.update()).then(() => document.title)"), title)
        self.engine.open(self.url)
        self.assertEqual(self.driver.title, title)

        # A new version published: its worker takes the new page, which is served once the
        # old page is closed.
        worker = os.path.join(self.root, "sw.js")
        with open(worker, encoding="utf-8") as f:
            text = f.read()
        with open(worker, "w", encoding="utf-8") as f:
            f.write(re.sub(r"const kVersion = '[^']*';", "const kVersion = '99.0.0';",
                           text))
        self.js("""return navigator.serviceWorker.getRegistration().then((r) => r.update())
                     .then(() => true)""")
        self.driver.get("about:blank")
        deadline = time.monotonic() + 20
        while True:
            self.engine.open(self.url)
            if self.driver.title != title or time.monotonic() > deadline:
                break
            self.driver.get("about:blank")
            time.sleep(0.2)
        self.assertEqual(self.driver.title, "Changed " + title)
        self.assertEqual(self.js("return caches.keys()"), ["brelix-99.0.0"])


def main():
    global SITE, PAGE, CLI, ENGINE
    parser = argparse.ArgumentParser(add_help=False)
    for name in ("site", "page", "cli"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--engine", choices=sorted(engines.ENGINES))
    args, rest = parser.parse_known_args()
    ENGINE = args.engine or "chromium"
    lacks = engines.missing(ENGINE) + [t for t in (NGINX,) if not os.path.exists(t)]
    if lacks:
        print("SKIP: " + ", ".join(lacks) + " not installed")
        sys.exit(77)
    SITE, PAGE, CLI = (os.path.abspath(p) for p in (args.site, args.page, args.cli))
    for path in (SITE, PAGE, CLI):
        if not os.path.exists(path):
            sys.exit(f"site_test.py: {path} does not exist")
    # Another engine runs the update flow alone; chromium, everything.
    names = rest if args.engine is None else [*rest, "UpdateFlowTest"]
    result = unittest.main(argv=[sys.argv[0], *names], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        print("SKIP: " + "; ".join(sorted({reason for _, reason in result.skipped})))
        sys.exit(77)


if __name__ == "__main__":
    main()
