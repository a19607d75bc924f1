#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Times Encript and Decript of a 1 MiB message in the browser page, in each browser engine of
web/engines.py (chromium, Firefox, WebKitGTK), on two kinds of text: lines of English words
(brelix-sample-text) and random printable ASCII with 3 % line breaks. Each click is timed from
the click to the boxes' new texts (the handler) and to the next frame drawn with them on screen.
Beside them, the floor: the frame after the cipher text alone is put into the Cypher Text box,
what the engine's own layout of one such text area costs, with no handler at all.

    /usr/bin/python3 bench/page_bench.py [PAGE] [BUILD_DIR]
        (defaults: build-web/brelix.html and $BUILD_DIR, else build)

SIZE (bytes, default 1 MiB) sets the message size, RUNS (default 5) the runs, ENGINES (default
"chromium firefox webkit") the engines; an engine that is not installed is left out. Target:
Encript within 0.3 s to the frame drawn. The script reports; it does not fail on a missed target.
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "web"))
import cases  # noqa: E402
import engines  # noqa: E402

TARGET_SECONDS = 0.3

# One click, timed inside the page: the handler alone, then until a frame with its result has
# been drawn (the timer after the animation frame runs once that frame is done). The box that
# the click writes is emptied, and drawn so, first: a box given the text it already holds is
# not laid out again, and would time nothing.
TIMED_CLICK = """
const [button, emptied] = arguments;
document.getElementById(emptied).value = '';
const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
return frame().then(frame).then(() => {
  const start = performance.now();
  document.getElementById(button).click();
  const handled = performance.now();
  return frame().then(() => [handled - start, performance.now() - start]);
});
"""
# The cipher text put into its box by the script alone, timed to the frame drawn.
TIMED_LAYOUT = """
const [text] = arguments;
Cypher.value = '';
const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
return frame().then(frame).then(() => {
  const start = performance.now();
  Cypher.value = text;
  return frame().then(() => [0, performance.now() - start]);
});
"""


def random_printable(size, seed=16):
    """`size` characters of printable ASCII, about 3 % of them line breaks."""
    pick = random.Random(seed)
    return "".join("\n" if pick.random() < 0.03 else chr(pick.randint(32, 126))
                   for _ in range(size))


def texts(build_dir, size):
    lines = subprocess.run([os.path.join(build_dir, "bench", "brelix-sample-text"), str(size)],
                           capture_output=True, check=True).stdout.decode("ascii")
    return {"lines of words": lines, "random printable": random_printable(size)}


def encrypt(build_dir, message):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        env.pop("BRELIX_GROK", None)
        env.pop("BRELIX_KOD", None)
        return subprocess.run([os.path.join(build_dir, "cli", "brelix-cli"), "encrypt"],
                              input=message.encode(), env=env, capture_output=True,
                              check=True).stdout.decode("ascii")


def measure(engine, page, message, cipher, runs):
    """{what: [(handler s, frame s)]} and whether both directions gave brelix-cli's texts."""
    engine.open("file://" + page)
    engine.js("SrcMsg.value = arguments[0]", message)
    times = {"Encript": [], "Decript": [], "layout": []}
    for run in range(runs + 1):
        measured = [("Encript", engine.js(TIMED_CLICK, "Command1", "Cypher")),
                    ("Decript", engine.js(TIMED_CLICK, "Command2", "InMsg"))]
        if run > 0:  # the first run warms up
            for what, (handler, frame) in measured:
                times[what].append((handler / 1000, frame / 1000))
    # Decript gives the message as Encript left it in its box (grave accents as apostrophes).
    right = engine.js("return [Cypher.value === arguments[0], InMsg.value === arguments[1]]",
                      cipher, cases.edited(message))
    for run in range(runs):
        handler, frame = engine.js(TIMED_LAYOUT, cipher)
        times["layout"].append((handler, frame / 1000))
    return times, all(right)


def report(name, kind, times, right):
    for what in ("Encript", "Decript"):
        handler = [t[0] for t in times[what]]
        frame = [t[1] for t in times[what]]
        print(f"  {name}, {kind}: {what} handler median {statistics.median(handler):.3f} s, "
              f"to the frame drawn median {statistics.median(frame):.3f} s "
              f"(max {max(frame):.3f})")
    layout = statistics.median(t[1] for t in times["layout"])
    encript = statistics.median(t[1] for t in times["Encript"])
    print(f"  {name}, {kind}: the cipher text alone into its box, to the frame drawn: "
          f"median {layout:.3f} s")
    print(f"  {name}, {kind}: texts as brelix-cli's: {'yes' if right else 'NO'}; target "
          f"{TARGET_SECONDS} s: {'met' if encript <= TARGET_SECONDS else 'MISSED'}")


def main():
    page = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-web",
                                                                               "brelix.html"))
    build_dir = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("BUILD_DIR",
                                                                     os.path.join(root, "build"))
    size = int(os.environ.get("SIZE", 1 << 20))
    runs = int(os.environ.get("RUNS", 5))
    names = os.environ.get("ENGINES", "chromium firefox webkit").split()
    messages = texts(build_dir, size)
    ciphers = {kind: encrypt(build_dir, message) for kind, message in messages.items()}
    print(f"The page on {size} bytes ({size / (1 << 20):g} MiB) of text, {runs} runs:")
    all_right = True
    for name in names:
        lacks = engines.missing(name)
        if lacks:
            print(f"  {name}: left out, " + ", ".join(lacks) + " not installed")
            continue
        engine = engines.ENGINES[name]()
        try:
            if hasattr(engine, "driver"):
                engine.driver.set_script_timeout(120)
            for kind, message in messages.items():
                times, right = measure(engine, page, message, ciphers[kind], runs)
                report(name, kind, times, right)
                all_right = all_right and right
        finally:
            engine.quit()
    return 0 if all_right else 1


if __name__ == "__main__":
    sys.exit(main())
