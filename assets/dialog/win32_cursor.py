#!/usr/bin/python3
"""Turns the dialog's hand picture into a Windows cursor file (Debian's
python3-pil).

    /usr/bin/python3 assets/dialog/win32_cursor.py X,Y IN OUT.cur

One image of 32 bits a pixel with its alpha, the hot spot at X,Y, and the
AND mask (set where the alpha is under half) for systems that ignore the
alpha.
"""
import struct
import sys

from PIL import Image


def cursor_bytes(picture, hot_x, hot_y):
    im = picture.convert("RGBA")
    w, h = im.size
    if w > 256 or h > 256:
        sys.exit("a cursor is at most 256 x 256 pixels")
    px = im.load()
    colour = bytearray()
    for y in range(h - 1, -1, -1):  # bottom row first
        for x in range(w):
            r, g, b, a = px[x, y]
            colour += bytes((b, g, r, a))
    row_bytes = ((w + 31) // 32) * 4  # mask rows fill whole 32-bit words
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(w):
            if px[x, y][3] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    # BITMAPINFOHEADER; its height counts the colour image and the mask.
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 2, 1)  # reserved, type 2 (cursor), one image
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    return directory + entry + image


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: win32_cursor.py X,Y IN OUT.cur")
    try:
        hot_x, hot_y = (int(v) for v in argv[1].split(","))
    except ValueError:
        sys.exit("the hot spot is X,Y")
    with Image.open(argv[2]) as picture:
        data = cursor_bytes(picture, hot_x, hot_y)
    with open(argv[3], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv)
