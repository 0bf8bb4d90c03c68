#!/usr/bin/env python3
"""Packs the demo plug-in folder into an .rbz (a zip archive) for the demo server."""
import os, sys, zipfile

def main(src, out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for root, dirs, files in os.walk(src):
            dirs.sort()
            rel = os.path.relpath(root, src)
            if rel != ".":
                z.write(root, rel.replace(os.sep, "/") + "/")
            for name in sorted(files):
                path = os.path.join(root, name)
                z.write(path, os.path.relpath(path, src).replace(os.sep, "/"))

if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
