# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""The page tests' table of cases (cases.json, shared by every browser engine) and the oracle
they are checked against: brelix-cli, run with the same keys."""
import json
import os
import re
import subprocess
import tempfile

kTable = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases.json")


def load():
    """(default GROK, default KOD, [(name, message, grok, kod)]) of cases.json."""
    with open(kTable, encoding="utf-8") as f:
        table = json.load(f)
    grok, kod = table["grok"], table["kod"]
    return grok, kod, [(case["name"], case["message"], case.get("grok", grok), case.get("kod", kod))
                       for case in table["cases"]]


DEFAULT_GROK, DEFAULT_KOD, CASES = load()


def cli(path, command, text, grok=DEFAULT_GROK, kod=DEFAULT_KOD, *options):
    """The output of brelix-cli at `path` for `text` (UTF-8, LF line breaks) under the two
    keys, with no settings file of the user's in the way."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, BRELIX_GROK=grok, BRELIX_KOD=kod, HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        done = subprocess.run([path, command, *options], input=text.encode("utf-8"), env=env,
                              capture_output=True, check=True)
    return done.stdout.decode("utf-8")


def edited(message):
    """The outgoing message as the box shows it after Encript: line breaks as a text area
    gives them (LF), leading line breaks dropped, grave accents made apostrophes."""
    return re.sub(r"^\n+", "", message.replace("\r\n", "\n")).replace("`", "'")
