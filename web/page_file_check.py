#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Checks a built or installed brelix.html as a file, the way someone who is handed it would:
it declares its charset where browsers look for it, it is one self-contained file that asks
for nothing from anywhere else, it holds the engine, and it carries the notices of everything
in it (Brelix's and those of Emscripten's runtime and libraries, under which it is passed on).

    page_file_check.py PAGE

Prints one line per fault and exits 1 if there was any, 0 if none. Needs only Python.
"""
import re
import sys

# Browsers look for the charset in the first 1,024 bytes only (the HTML standard's prescan).
kCharsetWindow = 1024

# Each licence condition that the page's opening comment must meet, with a pattern for it.
# REUSE-IgnoreStart
kNotices = (
    ("Brelix's SPDX licence identifier", r"SPDX-License-Identifier: MIT"),
    ("Brelix's copyright notice", r"Copyright \(c\) \d{4} The Brelix developers"),
    ("Emscripten's copyright notice", r"Copyright \(c\) [\d-]+ Emscripten authors"),
    ("the licence of Emscripten", r"University of Illinois/NCSA Open Source License"),
    ("musl's copyright notice", r"Copyright \(c\) [\d-]+ Rich Felker"),
    ("the MIT permission notice", r"Permission is hereby granted, free of charge"),
    ("the MIT warranty disclaimer", r"THE SOFTWARE IS PROVIDED \"AS IS\""),
)
# REUSE-IgnoreEnd


def faults(page):
    """The page's faults, each as a sentence; `page` is its bytes."""
    found = []
    head = page[:kCharsetWindow].decode("utf-8", "replace")
    if not re.search(r"<meta charset=\"?utf-8\"?>", head, re.IGNORECASE):
        found.append(f"no <meta charset=\"utf-8\"> within the first {kCharsetWindow} bytes")
    text = page.decode("utf-8", "replace")
    comment = re.search(r"<meta charset=\"?utf-8\"?>\s*<!--(.*?)-->", text, re.IGNORECASE | re.S)
    if not comment:
        found.append("no licence comment right after <meta charset>")
    else:
        for what, pattern in kNotices:
            if not re.search(pattern, comment.group(1)):
                found.append(f"the licence comment lacks {what}")
    if "default-src 'none'" not in text:
        found.append("no Content-Security-Policy that forbids every request")
    if re.search(r"<(script|link|img|iframe|object|embed)\b[^>]*\s(src|href)=", text, re.I):
        found.append("the page refers to another file")
    if "createBrelixEngine" not in text:
        found.append("the page holds no engine")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: page_file_check.py PAGE")
    with open(sys.argv[1], "rb") as f:
        found = faults(f.read())
    for fault in found:
        print(f"{sys.argv[1]}: {fault}")
    if not found:
        print(f"{sys.argv[1]}: self-contained, with its charset and its licence notices")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
