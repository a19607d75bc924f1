#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Times Encript and Decript of a 1 MiB message in the browser page, in Debian's headless
chromium: from the click to the boxes' new texts (the handler), and to the next frame drawn
with them on screen.

    /usr/bin/python3 bench/page_bench.py [PAGE] [BUILD_DIR]
        (defaults: build-web/brelix.html and $BUILD_DIR, else build)

SIZE (bytes, default 1 MiB) sets the message size, RUNS (default 10) the runs. Target: Encript
within 0.3 s to the frame drawn. The script reports; it does not fail on a missed target.
"""
import os
import statistics
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "web"))
from browser import Browser  # noqa: E402

TARGET_SECONDS = 0.3

# One click, timed inside the page: the handler alone, then until a frame with its result has
# been drawn (the timer after the animation frame runs once that frame is done).
TIMED_CLICK = """
const [button, done] = [document.getElementById(arguments[0]), arguments[arguments.length - 1]];
const start = performance.now();
button.click();
const handled = performance.now();
requestAnimationFrame(() => setTimeout(() => done([handled - start, performance.now() - start])));
"""


def main():
    page = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-web",
                                                                               "brelix.html"))
    build_dir = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("BUILD_DIR",
                                                                     os.path.join(root, "build"))
    size = int(os.environ.get("SIZE", 1 << 20))
    runs = int(os.environ.get("RUNS", 10))
    message = subprocess.run([os.path.join(build_dir, "bench", "brelix-sample-text"), str(size)],
                             capture_output=True, check=True).stdout.decode("ascii")
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        env.pop("BRELIX_GROK", None)
        env.pop("BRELIX_KOD", None)
        expected = subprocess.run([os.path.join(build_dir, "cli", "brelix-cli"), "encrypt"],
                                  input=message.encode(), env=env, capture_output=True,
                                  check=True).stdout.decode("ascii")

    browser = Browser(width=1024, height=768)
    try:
        driver = browser.driver
        driver.set_script_timeout(60)
        browser.open_page(page)
        driver.execute_script("SrcMsg.value = arguments[0]", message)
        times = {"Command1": [], "Command2": []}
        for run in range(runs + 1):
            for button in times:
                measured = driver.execute_async_script(TIMED_CLICK, button)
                if run > 0:  # the first run warms up
                    times[button].append(measured)
        cipher_ok = driver.execute_script("return Cypher.value === arguments[0]", expected)
        message_ok = driver.execute_script("return InMsg.value === arguments[0]", message)
    finally:
        browser.quit()

    print(f"The page on {size} bytes ({size / (1 << 20):g} MiB) of text in lines, "
          f"{runs} runs, headless chromium:")
    for button, name in (("Command1", "Encript"), ("Command2", "Decript")):
        handler = [t[0] / 1000 for t in times[button]]
        frame = [t[1] / 1000 for t in times[button]]
        print(f"  {name}: handler median {statistics.median(handler):.3f} s "
              f"(max {max(handler):.3f}), to the frame drawn median "
              f"{statistics.median(frame):.3f} s (max {max(frame):.3f})")
    encript = statistics.median(t[1] / 1000 for t in times["Command1"])
    print(f"  cipher text as brelix-cli's: {'yes' if cipher_ok else 'NO'}; "
          f"round trip gives the message: {'yes' if message_ok else 'NO'}")
    print(f"  target: Encript within {TARGET_SECONDS} s to the frame drawn: "
          f"{'met' if encript <= TARGET_SECONDS else 'MISSED'}")
    return 0 if cipher_ok and message_ok else 1


if __name__ == "__main__":
    sys.exit(main())
