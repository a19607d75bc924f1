#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Writes the one-file page: the markup of page.html with the form's controls (written by
form_page from the window's table), the style (page.css with the controls' places), the engine's
script, its WebAssembly module (base64) and the page's script put inside it, and a Content-Security-Policy
that lets in exactly that inline style and script and nothing from anywhere else.

    assemble_page.py --markup page.html --form-markup form_controls.html --style page.css
                     --form-style form_places.css --form-caption form_caption.txt
                     --engine-js brelix_engine.js
                     --engine-wasm brelix_engine.wasm --script page.js --version 1.0.0 --out brelix.html
"""
import argparse
import base64
import hashlib
import re
import sys


def csp_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def page_parts(args):
    """The page's style and its whole script (the engine, its module and page.js)."""
    with open(args.engine_wasm, "rb") as f:
        wasm = base64.b64encode(f.read()).decode("ascii")
    script = (read(args.engine_js) + "\nconst kEngineWasm = \"" + wasm + "\";\n" +
              read(args.script))
    style = read(args.style)
    marker = "/* @FORM_PLACES@ */"
    if style.count(marker) != 1:
        sys.exit(f"assemble_page.py: {args.style} must hold {marker} once")
    style = style.replace(marker, read(args.form_style).rstrip("\n"))
    # Inside <script> and <style> only these could end the element early or start a comment.
    for name, text, forbidden in (("script", script, r"</script|<!--"),
                                  ("style", style, r"</style")):
        if re.search(forbidden, text, re.IGNORECASE):
            sys.exit(f"assemble_page.py: the page's {name} holds {forbidden}; it cannot be inlined")
    return style, script


def assemble(args, extra_policy=(), extra_head=""):
    """The page's text: its markup with everything put in. `extra_policy` adds directives to
    the Content-Security-Policy, `extra_head` markup at the end of the head."""
    style, script = page_parts(args)
    # WebAssembly compiled from bytes needs 'wasm-unsafe-eval'; eval and new Function stay
    # forbidden (the engine's script is built without them).
    policy = "; ".join([
        "default-src 'none'",
        "script-src " + csp_hash(script) + " 'wasm-unsafe-eval'",
        "style-src " + csp_hash(style),
        *extra_policy,
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = read(args.markup)
    # The window's caption names the page and its form.
    if "@FORM_CAPTION@" not in page:
        sys.exit(f"assemble_page.py: {args.markup} must hold @FORM_CAPTION@")
    page = page.replace("@FORM_CAPTION@", read(args.form_caption))
    for marker, value in (("@CONTENT_SECURITY_POLICY@", policy), ("@BRELIX_VERSION@", args.version),
                          ("@FORM_CONTROLS@", read(args.form_markup)),
                          ("@PAGE_STYLE@", style), ("@PAGE_SCRIPT@", script)):
        if page.count(marker) != 1:
            sys.exit(f"assemble_page.py: {args.markup} must hold {marker} once")
        page = page.replace(marker, value)
    if extra_head:
        if page.count("</head>") != 1:
            sys.exit(f"assemble_page.py: {args.markup} must hold </head> once")
        page = page.replace("</head>", extra_head + "</head>")
    return page


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def arguments(parser):
    for name in ("markup", "form-markup", "style", "form-style", "form-caption", "engine-js",
                 "engine-wasm", "script", "version", "out"):
        parser.add_argument("--" + name, required=True)
    return parser.parse_args()


def main():
    args = arguments(argparse.ArgumentParser())
    write(args.out, assemble(args))


if __name__ == "__main__":
    main()
