#!/usr/bin/python3
"""Packs the desktop icon's PNGs into the Windows icon of both programs.

    /usr/bin/python3 assets/icon/make_ico.py [OUT]

Reads hicolor/NxN/apps/nivorelle.png beside this script (made by
make_icons.py) and writes OUT (default: nivorelle.ico beside this script):
an icon directory with one PNG-compressed image per size, smallest first.
"""
import os
import struct
import sys

from PIL import Image

SIZES = (16, 32, 48, 64, 128, 256)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "nivorelle.ico")
    images = []
    for n in SIZES:
        path = os.path.join(here, "hicolor", "%dx%d" % (n, n), "apps", "nivorelle.png")
        with Image.open(path) as img:
            if img.size != (n, n):
                sys.exit("%s is %dx%d, not %dx%d" % (path, *img.size, n, n))
        with open(path, "rb") as f:
            images.append((n, f.read()))
    # ICONDIR, then one ICONDIRENTRY of 16 bytes per image, then the images.
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries, blobs = b"", b""
    for n, png in images:
        side = 0 if n >= 256 else n  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        blobs += png
        offset += len(png)
    with open(out, "wb") as f:
        f.write(head + entries + blobs)


if __name__ == "__main__":
    main()
