#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brelix developers
# SPDX-License-Identifier: MIT
"""Writes the hosted site, a folder that any static web server can serve as it is: index.html
(the page of assemble_page.py, which also names its manifest and starts its service worker),
the web app manifest, the service worker sw.js with the version written into it, and the icons.

    assemble_site.py --site-source web/site [the options of assemble_page.py] --out build-web/site
"""
import argparse
import os
import shutil

import assemble_page

# The site's policy is the page's, and lets in only its own manifest, the manifest's icons
# (chromium fetches them under the page's img-src, and finds no icon to install with when that
# is 'none') and its worker script (the worker fetches under its own policy, not this one).
kSitePolicy = ("img-src 'self'", "manifest-src 'self'", "worker-src 'self'")
kSiteHead = ('<link rel="manifest" href="manifest.webmanifest">\n'
             '<link rel="icon" href="icons/brelix-192.png">\n'
             '<meta name="theme-color" content="#000080">\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site-source", required=True)
    args = assemble_page.arguments(parser)
    out, source = args.out, args.site_source
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    assemble_page.write(os.path.join(out, "index.html"),
                        assemble_page.assemble(args, kSitePolicy, kSiteHead))
    worker = assemble_page.read(os.path.join(source, "sw.js"))
    if worker.count("@BRELIX_VERSION@") != 1:
        raise SystemExit("assemble_site.py: sw.js must hold @BRELIX_VERSION@ once")
    worker = worker.replace("@BRELIX_VERSION@", args.version)
    assemble_page.write(os.path.join(out, "sw.js"), worker)
    shutil.copyfile(os.path.join(source, "manifest.webmanifest"),
                    os.path.join(out, "manifest.webmanifest"))
    for icon in sorted(os.listdir(os.path.join(source, "icons"))):
        shutil.copyfile(os.path.join(source, "icons", icon), os.path.join(out, "icons", icon))


if __name__ == "__main__":
    main()
