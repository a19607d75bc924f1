#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Times the window's start-up against a bare Qt window's, in pairs.

    startup_ratio.py BRELIX BARE_WINDOW [PAIRS]

Each run goes from the start of the program to its end at its first frame: both programs end
there under BRELIX_EXIT_ON_FIRST_FRAME, so taking a window down is not timed. BARE_WINDOW is
bench/brelix_bare_window, an empty QWidget window of the window's size built with the same
flags. The two take turns, BRELIX then BARE_WINDOW, for PAIRS pairs (20 unless given) after one
pair that is not counted, and the ratio is taken pair by pair: on a shared or virtual machine
the speed drifts over seconds, and a ratio of two medians timed apart would measure the drift.

Runs in an Xvfb of its own (1024x768, 24 bits), with a settings folder of its own (no settings
file) and no session bus. Prints each program's median, min and max in milliseconds, then the
ratios' median, min and max. Exits 77 where Xvfb is not installed.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RUN_TIMEOUT_SECONDS = 60


def start_xvfb(work):
    """An X server on a display it chooses itself; returns the process and DISPLAY."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    with os.fdopen(read_end) as display:
        number = display.readline().strip()
    if not number:
        server.kill()
        sys.exit(f"Xvfb chose no display; see {work}/xvfb.log")
    return server, ":" + number


def run_once(program, environment):
    # A wait with a timeout polls, at intervals that double up to 50 ms, and would round every
    # time up to its next poll; the program is waited for outright, and killed by a timer.
    start = time.perf_counter()
    child = subprocess.Popen([program], env=environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    timer = threading.Timer(RUN_TIMEOUT_SECONDS, child.kill)
    timer.start()
    status = child.wait()
    seconds = time.perf_counter() - start
    timer.cancel()
    if status != 0:
        sys.exit(f"{program} ended with {status} before or at its first frame")
    return seconds


def summary(name, values, unit=1.0, digits=1):
    scaled = [value * unit for value in values]
    return (f"{name:<12} median {statistics.median(scaled):.{digits}f}"
            f"  min {min(scaled):.{digits}f}  max {max(scaled):.{digits}f}")


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: startup_ratio.py BRELIX BARE_WINDOW [PAIRS]")
    brelix, bare = sys.argv[1], sys.argv[2]
    pairs = int(sys.argv[3]) if len(sys.argv) == 4 else 20
    if pairs < 1:
        sys.exit("PAIRS must be at least 1")
    if shutil.which("Xvfb") is None:
        print("SKIP: Xvfb is not installed (scripts/packages.txt)")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        server, display = start_xvfb(work)
        try:
            environment = {key: value for key, value in os.environ.items()
                           if key not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                          "BRELIX_GROK", "BRELIX_KOD", "QT_STYLE_OVERRIDE")}
            runtime = os.path.join(work, "runtime")
            os.mkdir(runtime, 0o700)
            environment.update(DISPLAY=display, QT_QPA_PLATFORM="xcb",
                               XDG_CONFIG_HOME=os.path.join(work, "config"),
                               XDG_RUNTIME_DIR=runtime, BRELIX_EXIT_ON_FIRST_FRAME="1")
            times = {brelix: [], bare: []}
            for pair in range(pairs + 1):
                for program in (brelix, bare):
                    seconds = run_once(program, environment)
                    if pair > 0:
                        times[program].append(seconds)
        finally:
            server.kill()
            server.wait()
    ratios = [a / b for a, b in zip(times[brelix], times[bare])]
    print(f"{pairs} pairs, each program started in turn, to its first frame, ms:")
    print(summary("window", times[brelix], 1000))
    print(summary("bare window", times[bare], 1000))
    print(summary("ratio", ratios, digits=2))


if __name__ == "__main__":
    main()
