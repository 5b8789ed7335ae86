#!/usr/bin/python3
"""Turns one of our pictures into a 24-bit bottom-up BMP for a Windows
resource (what LoadImage and the renderer's reader both take).

    win32_bitmaps.py IN OUT.bmp
"""
import sys

from PIL import Image


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: win32_bitmaps.py IN OUT.bmp")
    with Image.open(argv[1]) as picture:
        # Transparency, if any, over black: what the forms show behind it.
        rgba = picture.convert("RGBA")
        flat = Image.new("RGBA", rgba.size, (0, 0, 0, 255))
        flat.alpha_composite(rgba)
        flat.convert("RGB").save(argv[2], "BMP")


if __name__ == "__main__":
    main(sys.argv)
