#!/usr/bin/env python3
"""Builds the "OsIcons" font: one mark of our own for each server system, at fixed code points.

The marks are drawn here, not taken from anyone's logo: a frame that tells the family (a ring for
Linux distributions, a rounded square for the BSDs, a leaf-topped round for Apple, a bare penguin-
like round for Linux itself) around a pattern of up to nine dots that is different for every
system, so that two systems never share a mark.

    make_font.py <output.ttf>          (needs Debian's python3-fontforge)
"""
import sys

import fontforge

# slug, code point, frame
MARKS = [
    ("ubuntu", 0xF647, "ring"), ("linuxmint", 0xF0A7, "ring"), ("apple", 0xEAC5, "apple"),
    ("debian", 0xECD9, "ring"), ("manjaro", 0xF0F9, "ring"), ("gentoo", 0xEE4E, "ring"),
    ("redhat", 0xF3C4, "ring"), ("kalilinux", 0xF001, "ring"), ("nixos", 0xF1E3, "ring"),
    ("centos", 0xEBE3, "ring"), ("raspberrypi", 0xF3A9, "ring"), ("voidlinux", 0xF6BA, "ring"),
    ("archlinux", 0xEAD6, "ring"), ("freebsd", 0xEE1F, "square"), ("popos", 0xF315, "ring"),
    ("alpinelinux", 0xEA71, "ring"), ("openbsd", 0xF23D, "square"), ("elementary", 0xED6C, "ring"),
    ("opensuse", 0xF254, "ring"), ("netbsd", 0xF1B9, "square"), ("deepin", 0xECDF, "ring"),
    ("suse", 0xF55E, "ring"), ("linux", 0xF0A4, "linux"), ("endeavouros", 0xED7B, "ring"),
    ("rockylinux", 0xF40E, "ring"), ("almalinux", 0xEA6F, "ring"), ("zorin", 0xF785, "ring"),
]

EM = 1000
CENTRE = 500


def circle(pen, cx, cy, r, clockwise):
    """A circle of four cubic arcs; the direction decides whether it fills or cuts."""
    k = 0.5523 * r
    points = [(cx + r, cy), (cx, cy + r), (cx - r, cy), (cx, cy - r)]
    if clockwise:
        points = points[::-1]
    pen.moveTo(points[0])
    for i in range(4):
        a, b = points[i], points[(i + 1) % 4]
        # Control points along the tangents of the two ends.
        ta = (-(a[1] - cy), a[0] - cx) if not clockwise else (a[1] - cy, -(a[0] - cx))
        tb = (-(b[1] - cy), b[0] - cx) if not clockwise else (b[1] - cy, -(b[0] - cx))
        c1 = (a[0] + ta[0] / r * k, a[1] + ta[1] / r * k)
        c2 = (b[0] - tb[0] / r * k, b[1] - tb[1] / r * k)
        pen.curveTo(c1, c2, b)
    pen.closePath()


def rounded_square(pen, x0, y0, x1, y1, r, clockwise):
    k = 0.5523 * r
    if not clockwise:
        pen.moveTo((x0 + r, y0))
        pen.lineTo((x1 - r, y0))
        pen.curveTo((x1 - r + k, y0), (x1, y0 + r - k), (x1, y0 + r))
        pen.lineTo((x1, y1 - r))
        pen.curveTo((x1, y1 - r + k), (x1 - r + k, y1), (x1 - r, y1))
        pen.lineTo((x0 + r, y1))
        pen.curveTo((x0 + r - k, y1), (x0, y1 - r + k), (x0, y1 - r))
        pen.lineTo((x0, y0 + r))
        pen.curveTo((x0, y0 + r - k), (x0 + r - k, y0), (x0 + r, y0))
    else:
        pen.moveTo((x0 + r, y0))
        pen.curveTo((x0 + r - k, y0), (x0, y0 + r - k), (x0, y0 + r))
        pen.lineTo((x0, y1 - r))
        pen.curveTo((x0, y1 - r + k), (x0 + r - k, y1), (x0 + r, y1))
        pen.lineTo((x1 - r, y1))
        pen.curveTo((x1 - r + k, y1), (x1, y1 - r + k), (x1, y1 - r))
        pen.lineTo((x1, y0 + r))
        pen.curveTo((x1, y0 + r - k), (x1 - r + k, y0), (x1 - r, y0))
    pen.closePath()


def frame(pen, kind):
    if kind == "square":
        rounded_square(pen, 60, 60, 940, 940, 180, False)
        rounded_square(pen, 150, 150, 850, 850, 110, True)
    elif kind == "apple":
        circle(pen, CENTRE, 460, 420, False)
        circle(pen, CENTRE, 460, 330, True)
        # The leaf: a small round above the frame.
        circle(pen, 610, 900, 70, False)
    elif kind == "linux":
        circle(pen, CENTRE, 500, 440, False)
        circle(pen, CENTRE, 500, 350, True)
        # Two eyes and a beak.
        circle(pen, 400, 620, 60, False)
        circle(pen, 600, 620, 60, False)
        pen.moveTo((430, 470))
        pen.lineTo((570, 470))
        pen.lineTo((500, 360))
        pen.closePath()
    else:
        circle(pen, CENTRE, 500, 440, False)
        circle(pen, CENTRE, 500, 350, True)


def pattern(index):
    """Nine cells of a 3 x 3 grid; each mark its own non-empty set of at least two cells."""
    sets = []
    for bits in range(1, 512):
        if bin(bits).count("1") >= 2:
            sets.append(bits)
    # Spread the choices so that neighbouring systems differ in several cells.
    return sets[(index * 97) % len(sets)]


def dots(pen, bits, kind):
    cells = [(x, y) for y in (650, 500, 350) for x in (350, 500, 650)]
    radius = 48
    for i, (x, y) in enumerate(cells):
        if bits & (1 << i):
            circle(pen, x, y - (40 if kind == "apple" else 0), radius, False)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_font.py <output.ttf>")
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.fontname = "OsIcons"
    font.familyname = "OsIcons"
    font.fullname = "OsIcons"
    font.copyright = "Quorvane's own marks of server systems."
    font.em = EM
    font.ascent = 800
    font.descent = 200
    seen = set()
    for index, (slug, code, kind) in enumerate(MARKS):
        bits = pattern(index)
        if kind == "ring" and bits in seen:
            sys.exit(f"make_font: two marks share a pattern ({slug})")
        seen.add(bits)
        glyph = font.createChar(code, slug)
        pen = glyph.glyphPen()
        frame(pen, kind)
        if kind in ("ring", "square"):
            dots(pen, bits, kind)
        pen = None
        glyph.width = EM
        glyph.removeOverlap()
        glyph.correctDirection()
        glyph.transform((0.8, 0, 0, 0.8, 100, -100))
    font.generate(sys.argv[1])


if __name__ == "__main__":
    main()
