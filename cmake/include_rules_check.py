#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Checks every quoted include of the project's C++ files against the rules of docs/ARCHITECTURE.md.

    include_rules_check.py SOURCE_DIR

The rules are the table under the heading "Which folder may include which": its first column
names folders (`cipher/`) or file-name patterns (`*_test.cpp`), its second the folders that
those files may include besides their own, or "every folder" (every folder the table names).
A pattern row wins over the folder row. Every include names its folder from the root; the one
bare include allowed is the file's own moc output (`form1_test.moc` in `form1_test.cpp`).
Fails, naming the file, the include and the rule, on each include that breaks a rule.
"""
import fnmatch
import os
import re
import sys

HEADING = "## Which folder may include which"
TABLE = "docs/ARCHITECTURE.md"
EVERY_FOLDER = "every folder"
CXX_SUFFIXES = (".cpp", ".h", ".cc", ".hpp", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"')
TICKED = re.compile(r"`([^`]+)`")


class Rules:
    def __init__(self):
        self.folders = {}  # "cipher" -> set of folders it may include, or None for every folder
        self.patterns = []  # (pattern, allowed) in table order
        self.known = set()  # every folder the table names

    def allowed_for(self, folder, name):
        for pattern, allowed in self.patterns:
            if fnmatch.fnmatch(name, pattern):
                return pattern, allowed
        if folder in self.folders:
            return folder + "/", self.folders[folder]
        return None, set()


def table_rows(text):
    lines = text.splitlines()
    try:
        start = lines.index(HEADING)
    except ValueError:
        sys.exit(f"{TABLE}: no heading {HEADING!r}")
    rows, seen_table = [], False
    for line in lines[start + 1 :]:
        if line.startswith("|"):
            seen_table = True
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if len(cells) >= 2 and not set(cells[0]) <= set("-: "):
                rows.append(cells)
        elif seen_table or line.startswith("#"):
            break
    return rows[1:]  # the first row is the header


def read_rules(root):
    with open(os.path.join(root, TABLE), encoding="utf-8") as f:
        rows = table_rows(f.read())
    rules = Rules()
    for who, may in rows:
        every = EVERY_FOLDER in may
        allowed = None if every else {t.rstrip("/") for t in TICKED.findall(may)}
        rules.known |= set() if every else allowed
        for name in TICKED.findall(who):
            if name.endswith("/"):
                rules.folders[name.rstrip("/")] = allowed
                rules.known.add(name.rstrip("/"))
            else:
                rules.patterns.append((name, allowed))
    if not rules.folders:
        sys.exit(f'{TABLE}: the table under "{HEADING}" lists no folder')
    return rules


def code_folders(root, rules):
    """The table's folders and every other top-level folder of the build (one with a
    CMakeLists.txt), so that a new folder without a row is caught; build trees are skipped."""
    names = set(rules.folders)
    for entry in os.scandir(root):
        if entry.is_dir() and os.path.exists(os.path.join(entry.path, "CMakeLists.txt")):
            names.add(entry.name)
    return sorted(n for n in names if os.path.isdir(os.path.join(root, n)))


def cxx_files(root, folder):
    for top, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = [d for d in dirs if not d.startswith(".")
                   and not os.path.exists(os.path.join(top, d, "CMakeCache.txt"))]
        for name in sorted(files):
            if name.endswith(CXX_SUFFIXES):
                yield os.path.join(top, name)


def breach(rules, folder, name, include):
    """What is wrong with one include, or None."""
    if "/" not in include:
        own_moc = os.path.splitext(name)[0] + ".moc"
        return None if include == own_moc else "an include names its folder from the root"
    target = include.split("/", 1)[0]
    if target in (".", ".."):
        return "an include names its folder from the root, without . or .."
    if target not in rules.known:
        return f"{target}/ is no folder of the table"
    rule, allowed = rules.allowed_for(folder, name)
    if rule is None:
        return f"{folder}/ has no row in the table"
    if target == folder or allowed is None or target in allowed:
        return None
    listed = ", ".join(sorted(f"{a}/" for a in allowed)) or "nothing"
    return f"{rule} may include its own folder and {listed}"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    rules = read_rules(root)
    files = includes = 0
    faults = []
    for folder in code_folders(root, rules):
        for path in cxx_files(root, folder):
            files += 1
            shown = os.path.relpath(path, root)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    includes += 1
                    why = breach(rules, folder, os.path.basename(path), match.group(1))
                    if why:
                        faults.append(f'{shown}:{number}: #include "{match.group(1)}": {why}')
    if files == 0 or includes == 0:
        sys.exit(f"include_rules_check: found no C++ file with includes under {root}")
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) break the rules of {TABLE}, "{HEADING[3:]}"')
        return 1
    print(f"{includes} includes in {files} files follow the rules of {TABLE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
