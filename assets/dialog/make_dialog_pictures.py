#!/usr/bin/python3
"""Makes the settings dialog's pictures (run with Debian's python3-pil).

    /usr/bin/python3 assets/dialog/make_dialog_pictures.py [OUTDIR]

Writes into OUTDIR (default: this script's folder):
  banner_01.jpg .. banner_24.jpg  120x50 banner animation; 24 is the idle panel
  radio_off.jpg, radio_on.jpg     12x12 choice marks
  hand.png                        32x32 pointing hand, hot spot 12,1
  icon.png                        64x64 window icon
Everything is drawn here from shapes and a small built-in pixel font, so the
output does not depend on the fonts of the machine.
"""
import os
import sys

from PIL import Image, ImageDraw

W, H = 120, 50
BLACK = (0, 0, 0)
BORDER = (200, 200, 200)

# 5x7 pixel letters, one string per row, '#' lit.
GLYPHS = {
    "N": ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
}
WORD = "NIVORELLE"
SCALE = 2
ADV = 6 * SCALE  # letter advance: 5 columns and one blank
TEXT_X = (W - (len(WORD) * ADV - SCALE)) // 2
TEXT_Y = 26


def draw_letter(d, ch, x, y, colour):
    for row, bits in enumerate(GLYPHS[ch]):
        for col, bit in enumerate(bits):
            if bit == "#":
                d.rectangle([x + col * SCALE, y + row * SCALE,
                             x + col * SCALE + SCALE - 1, y + row * SCALE + SCALE - 1], fill=colour)


def draw_note(d, cx, cy, tilt):
    """A small made-up banknote: green slip with a pale medallion."""
    w, h = 16, 8
    dx = tilt  # a shear stands in for the tumble
    pts = [(cx - w // 2 + dx, cy - h // 2), (cx + w // 2 + dx, cy - h // 2),
           (cx + w // 2 - dx, cy + h // 2), (cx - w // 2 - dx, cy + h // 2)]
    d.polygon(pts, fill=(60, 150, 90), outline=(150, 220, 170))
    d.ellipse([cx - 2, cy - 2, cx + 2, cy + 2], fill=(210, 235, 200))


def scale(colour, f):
    return tuple(max(0, min(255, int(round(c * f)))) for c in colour)


def banner_frame(n):
    img = Image.new("RGB", (W, H), BLACK)
    d = ImageDraw.Draw(img)
    if n == 24:
        d.rectangle([0, 0, W - 1, H - 1], outline=BORDER)
        return img
    amber = (255, 190, 60)
    # Three notes drift down from the top over frames 1-12, then rest.
    for k, (x0, phase) in enumerate(((22, 0), (60, 3), (98, 6))):
        t = max(0, min(12, n - phase))
        y = -6 + int(t * 2.2)
        tilt = (-3, -1, 1, 3, 1, -1)[(n + k) % 6] if t < 12 else 0
        draw_note(d, x0, y, tilt)
    # Letters appear one per frame from frame 6.
    shown = max(0, min(len(WORD), n - 5))
    sweep = n - 14  # highlight column index, frames 15-23
    fade = 1.0 if n <= 20 else (1.0 - 0.25 * (n - 20))
    for i, ch in enumerate(WORD[:shown]):
        colour = amber
        if 0 <= sweep - i < 2:
            colour = (255, 245, 200)
        draw_letter(d, ch, TEXT_X + i * ADV, TEXT_Y, scale(colour, fade))
    # The frame's border grows in towards the end, ready for the idle panel.
    if n >= 18:
        f = (n - 17) / 6.0
        d.rectangle([0, 0, W - 1, H - 1], outline=scale(BORDER, f))
    return img


def radio(chosen):
    img = Image.new("RGB", (12, 12), (224, 224, 224))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 11, 11], fill=(255, 255, 255), outline=(96, 96, 96))
    if chosen:
        d.rectangle([2, 2, 9, 9], fill=(30, 80, 220))
    return img


def hand_pointer():
    """Pointing hand, index finger up, its tip at (12, 1)."""
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    ink, skin = (0, 0, 0, 255), (255, 255, 255, 255)
    # Index finger.
    d.rounded_rectangle([10, 1, 14, 17], radius=2, fill=skin, outline=ink)
    # Curled fingers.
    for x0 in (14, 18, 22):
        d.rounded_rectangle([x0, 10, x0 + 4, 18], radius=2, fill=skin, outline=ink)
    # Thumb.
    d.polygon([(10, 14), (5, 11), (3, 13), (8, 20), (10, 20)], fill=skin, outline=ink)
    # Palm.
    d.rounded_rectangle([8, 15, 26, 27], radius=4, fill=skin, outline=ink)
    # Cover the inner seams so the hand reads as one shape.
    d.rectangle([11, 15, 13, 17], fill=skin)
    d.rectangle([15, 17, 25, 18], fill=skin)
    d.rectangle([9, 16, 10, 19], fill=skin)
    return img


def icon():
    img = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    # Two stacked made-up notes.
    d.rounded_rectangle([6, 14, 58, 42], radius=3, fill=(40, 110, 70, 255), outline=(20, 60, 40, 255))
    d.rounded_rectangle([4, 22, 56, 50], radius=3, fill=(70, 160, 100, 255), outline=(20, 70, 45, 255),
                        width=2)
    d.ellipse([22, 28, 38, 44], fill=(220, 240, 210, 255), outline=(30, 90, 55, 255))
    d.rectangle([10, 27, 18, 29], fill=(220, 240, 210, 255))
    d.rectangle([42, 43, 50, 45], fill=(220, 240, 210, 255))
    # Falling sparkle.
    d.polygon([(50, 2), (53, 9), (60, 12), (53, 15), (50, 22), (47, 15), (40, 12), (47, 9)],
              fill=(255, 200, 70, 255))
    return img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    jpeg = dict(quality=95, subsampling=0, optimize=False)
    for n in range(1, 25):
        banner_frame(n).save(os.path.join(out, "banner_%02d.jpg" % n), "JPEG", **jpeg)
    radio(False).save(os.path.join(out, "radio_off.jpg"), "JPEG", **jpeg)
    radio(True).save(os.path.join(out, "radio_on.jpg"), "JPEG", **jpeg)
    hand_pointer().save(os.path.join(out, "hand.png"))
    icon().save(os.path.join(out, "icon.png"))


if __name__ == "__main__":
    main()
