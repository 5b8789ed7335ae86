#!/usr/bin/python3
"""Draws the banknote pictures the launcher carries.

A fictional note of our own (the "Lumen" of an imaginary Nivorelle bank):
front with a portrait, back with a lighthouse. Each side fills the full
width of a 256 x 256 black square with black bands of 55 rows above and
below; the preview is the front, shrunk and centred on 152 x 112 black.
All three are baseline JPEGs with three components.

Run with Debian's Pillow:  /usr/bin/python3 assets/bill/make_bill_pictures.py
"""
import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 256
BAND = 55                       # black rows above and below the note
NOTE_H = SIZE - 2 * BAND        # 146
SS = 4                          # drawn at 4x, then shrunk for smooth edges
W, H = SIZE * SS, NOTE_H * SS

PAPER = (214, 226, 205)
INK = (46, 84, 78)
INK_LIGHT = (120, 160, 140)
ACCENT = (128, 74, 118)
GOLD = (186, 150, 72)


def font(size, bold=True):
    names = ["DejaVuSerif-Bold.ttf" if bold else "DejaVuSerif.ttf"]
    for folder in ["/usr/share/fonts/truetype/dejavu"]:
        for n in names:
            p = os.path.join(folder, n)
            if os.path.exists(p):
                return ImageFont.truetype(p, size * SS)
    return ImageFont.load_default()


def s(v):
    return int(round(v * SS))


def paper(tint):
    """Paper with a soft vertical tint gradient and fine guilloche lines."""
    img = Image.new("RGB", (W, H), PAPER)
    d = ImageDraw.Draw(img)
    for y in range(H):
        t = y / (H - 1)
        c = tuple(int(PAPER[i] * (1 - 0.18 * t) + tint[i] * 0.18 * t) for i in range(3))
        d.line([(0, y), (W, y)], fill=c)
    # Guilloche: families of interleaved sine waves across the note.
    for k in range(14):
        pts = []
        phase = k * 0.45
        amp = s(9 + 3 * math.sin(k))
        base = s(12 + k * 9.5)
        for x in range(0, W + 1, SS):
            u = x / W * 2 * math.pi
            y = base + amp * math.sin(3 * u + phase) * math.cos(u * 0.5 + phase)
            pts.append((x, y))
        d.line(pts, fill=INK_LIGHT, width=max(1, SS // 2))
    return img


def rosette(d, cx, cy, r, colour, petals=12):
    for k in range(petals * 3):
        a0 = k * math.pi / (petals * 1.5)
        pts = []
        for i in range(0, 181):
            t = i / 180 * 2 * math.pi
            rr = r * (0.55 + 0.45 * math.cos(petals * t / 2 + a0))
            pts.append((cx + rr * math.cos(t), cy + rr * math.sin(t)))
        d.line(pts, fill=colour, width=max(1, SS // 2))


def frame(d):
    d.rectangle([s(3), s(3), W - s(3), H - s(3)], outline=INK, width=s(2.5))
    d.rectangle([s(7), s(7), W - s(7), H - s(7)], outline=GOLD, width=s(1))
    for cx, cy in [(s(22), s(22)), (W - s(22), s(22)), (s(22), H - s(22)), (W - s(22), H - s(22))]:
        d.ellipse([cx - s(15), cy - s(15), cx + s(15), cy + s(15)], fill=PAPER, outline=INK,
                  width=s(1.5))
        text_centred(d, (cx, cy), "50", font(15), ACCENT)


def text_centred(d, centre, text, f, fill):
    box = d.textbbox((0, 0), text, font=f)
    w, h = box[2] - box[0], box[3] - box[1]
    d.text((centre[0] - w / 2 - box[0], centre[1] - h / 2 - box[1]), text, font=f, fill=fill)


def portrait(img, cx, cy):
    """An imaginary figure in an oval medallion, engraved look."""
    rx, ry = s(34), s(44)
    medal = Image.new("RGB", (2 * rx, 2 * ry), (232, 236, 222))
    md = ImageDraw.Draw(medal)
    # Fine horizontal hatching as the background of the medallion.
    for y in range(0, 2 * ry, SS * 2):
        md.line([(0, y), (2 * rx, y)], fill=(196, 210, 196), width=max(1, SS // 2))
    # Shoulders and coat.
    md.ellipse([rx - s(30), ry + s(18), rx + s(30), ry + s(80)], fill=INK)
    md.polygon([(rx - s(8), ry + s(20)), (rx + s(8), ry + s(20)), (rx, ry + s(36))],
               fill=(232, 236, 222))
    # Neck and head.
    md.rectangle([rx - s(7), ry + s(4), rx + s(7), ry + s(22)], fill=(176, 150, 128))
    md.ellipse([rx - s(17), ry - s(30), rx + s(17), ry + s(12)], fill=(196, 168, 142))
    # Hair, swept back.
    md.chord([rx - s(19), ry - s(34), rx + s(19), ry + s(4)], 180, 360, fill=(70, 56, 48))
    md.pieslice([rx - s(24), ry - s(30), rx + s(4), ry + s(6)], 120, 250, fill=(70, 56, 48))
    # Eyes, nose, mouth.
    for ex in (-7, 7):
        md.ellipse([rx + s(ex) - s(2), ry - s(12), rx + s(ex) + s(2), ry - s(9)], fill=(40, 40, 40))
    md.line([(rx, ry - s(9)), (rx - s(2), ry - s(2)), (rx + s(1), ry - s(1))], fill=(120, 90, 70),
            width=s(1))
    md.arc([rx - s(6), ry - s(3), rx + s(6), ry + s(5)], 20, 160, fill=(120, 60, 60), width=s(1))
    mask = Image.new("L", medal.size, 0)
    ImageDraw.Draw(mask).ellipse([0, 0, 2 * rx - 1, 2 * ry - 1], fill=255)
    img.paste(medal, (cx - rx, cy - ry), mask)
    d = ImageDraw.Draw(img)
    d.ellipse([cx - rx, cy - ry, cx + rx, cy + ry], outline=INK, width=s(2))
    d.ellipse([cx - rx - s(4), cy - ry - s(4), cx + rx + s(4), cy + ry + s(4)], outline=GOLD,
              width=s(1))


def lighthouse(d, cx, base):
    """A lighthouse on rocks, with light rays: the back's vignette."""
    d.polygon([(cx - s(40), base), (cx - s(20), base - s(14)), (cx + s(6), base - s(8)),
               (cx + s(30), base - s(18)), (cx + s(46), base)], fill=INK)
    top = base - s(78)
    d.polygon([(cx - s(11), base - s(10)), (cx + s(11), base - s(10)), (cx + s(6), top),
               (cx - s(6), top)], fill=(236, 232, 220), outline=INK)
    for k in range(3):
        y = base - s(22) - k * s(18)
        d.rectangle([cx - s(10) + k * s(1.2), y - s(6), cx + s(10) - k * s(1.2), y], fill=ACCENT)
    d.rectangle([cx - s(8), top - s(10), cx + s(8), top], fill=GOLD, outline=INK)
    d.polygon([(cx - s(10), top - s(10)), (cx + s(10), top - s(10)), (cx, top - s(20))], fill=INK)


def front():
    img = paper(ACCENT)
    d = ImageDraw.Draw(img)
    rosette(d, s(196), H // 2, s(36), INK_LIGHT, 10)
    frame(d)
    portrait(img, s(70), H // 2 + s(4))
    d = ImageDraw.Draw(img)
    text_centred(d, (s(150), s(22)), "BANK OF NIVORELLE", font(10), INK)
    text_centred(d, (s(196), H // 2), "50", font(40), ACCENT)
    text_centred(d, (s(166), H - s(34)), "FIFTY LUMEN", font(11), INK)
    text_centred(d, (s(166), H - s(18)), "NV 0042718", font(8, bold=False), ACCENT)
    return img


def back():
    img = paper(GOLD)
    d = ImageDraw.Draw(img)
    rosette(d, s(62), H // 2, s(34), INK_LIGHT, 14)
    frame(d)
    text_centred(d, (s(62), H // 2), "50", font(34), ACCENT)
    d.ellipse([s(126), s(22), s(226), H - s(22)], fill=(226, 232, 214), outline=INK, width=s(2))
    # Light rays first, so the tower stands in front of them.
    top = H - s(30) - s(78) - s(5)
    for a in (-160, -172, -8, -20):
        r = math.radians(a)
        d.line([(s(176), top), (s(176) + s(42) * math.cos(r), top - s(42) * math.sin(r) * 0.4)],
               fill=GOLD, width=s(1.5))
    lighthouse(d, s(176), H - s(30))
    text_centred(d, (s(128), s(20)), "NIVORELLE", font(11), INK)
    text_centred(d, (s(128), H - s(16)), "FIFTY LUMEN", font(9), INK)
    return img


def on_black(note):
    small = note.resize((SIZE, NOTE_H), Image.LANCZOS)
    out = Image.new("RGB", (SIZE, SIZE), (0, 0, 0))
    out.paste(small, (0, BAND))
    return out


def preview(front_square):
    note = front_square.crop((0, BAND, SIZE, SIZE - BAND)).resize((140, 80), Image.LANCZOS)
    out = Image.new("RGB", (152, 112), (0, 0, 0))
    out.paste(note, (6, 16))
    return out


def save(img, name):
    img.save(os.path.join(HERE, name), "JPEG", quality=92, progressive=False, optimize=False,
             subsampling=0)


def main():
    f = on_black(front())
    save(f, "front.jpg")
    save(on_black(back()), "back.jpg")
    save(preview(f), "preview.jpg")


if __name__ == "__main__":
    main()
