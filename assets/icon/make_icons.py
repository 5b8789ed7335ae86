#!/usr/bin/python3
"""Makes the desktop icon at the sizes the desktop entries use.

    /usr/bin/python3 assets/icon/make_icons.py [OUTDIR]

Writes OUTDIR/hicolor/NxN/apps/nivorelle.png for N in SIZES (default OUTDIR:
this script's folder). The picture is the settings dialog's window icon (two
stacked made-up notes and a falling sparkle), laid out on a 64-unit grid and
drawn large, then shrunk, so every size gets smooth edges.
"""
import os
import sys

from PIL import Image, ImageDraw

SIZES = (16, 32, 48, 64, 128, 256)
SS = 8  # supersampling factor over the target size


def draw(size):
    big = size * SS
    k = big / 64.0
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)

    def box(x0, y0, x1, y1):
        return [x0 * k, y0 * k, x1 * k, y1 * k]

    d.rounded_rectangle(box(6, 14, 58, 42), radius=3 * k, fill=(40, 110, 70, 255),
                        outline=(20, 60, 40, 255), width=max(1, int(k)))
    d.rounded_rectangle(box(4, 22, 56, 50), radius=3 * k, fill=(70, 160, 100, 255),
                        outline=(20, 70, 45, 255), width=max(1, int(2 * k)))
    d.ellipse(box(22, 28, 38, 44), fill=(220, 240, 210, 255), outline=(30, 90, 55, 255),
              width=max(1, int(k)))
    d.rectangle(box(10, 27, 18, 29), fill=(220, 240, 210, 255))
    d.rectangle(box(42, 43, 50, 45), fill=(220, 240, 210, 255))
    sparkle = [(50, 2), (53, 9), (60, 12), (53, 15), (50, 22), (47, 15), (40, 12), (47, 9)]
    d.polygon([(x * k, y * k) for x, y in sparkle], fill=(255, 200, 70, 255))
    return img.resize((size, size), Image.LANCZOS)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for n in SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (n, n), "apps")
        os.makedirs(folder, exist_ok=True)
        # No text chunks or times: the same script gives the same bytes.
        draw(n).save(os.path.join(folder, "nivorelle.png"), optimize=False)


if __name__ == "__main__":
    main()
