#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Times shell commands that take turns, run by run, and writes what hyperfine's --export-csv
would: a header, then "name,mean,stddev,median" in seconds for each command.

    in_turn.py RUNS CSV NAME COMMAND [NAME COMMAND ...]

On a virtual machine the speed of a pipe's transfer drifts over seconds, so commands timed one
block after another (as hyperfine times them) are each timed in a different weather. Here every
round runs each command once, in the order given, after one round that is not counted. As
hyperfine does, each command runs under `sh -c`, and the time that an empty `sh -c` takes,
timed in the same turns, is taken off every figure.
"""
import csv
import statistics
import subprocess
import sys
import time


def run_once(command):
    start = time.perf_counter()
    subprocess.run(["sh", "-c", command], check=True, stdin=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    runs, out, pairs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    if runs < 1 or len(pairs) < 2 or len(pairs) % 2:
        sys.exit("usage: in_turn.py RUNS CSV NAME COMMAND [NAME COMMAND ...]")
    commands = list(zip(pairs[::2], pairs[1::2])) + [("", "")]
    times = {name: [] for name, _ in commands}
    for round_number in range(runs + 1):
        for name, command in commands:
            seconds = run_once(command)
            if round_number > 0:
                times[name].append(seconds)
    shell = statistics.median(times.pop(""))
    with open(out, "w", newline="") as file:
        rows = csv.writer(file)
        rows.writerow(["command", "mean", "stddev", "median"])
        for name, _ in commands[:-1]:
            taken = [max(t - shell, 0.0) for t in times[name]]
            spread = statistics.stdev(taken) if len(taken) > 1 else 0.0
            rows.writerow([name, statistics.mean(taken), spread, statistics.median(taken)])


if __name__ == "__main__":
    main()
