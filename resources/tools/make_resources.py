#!/usr/bin/env python3
"""(Re)generates Pendrel's own pictures from scratch, standard library only.

    resources/HAND-M.CUR         the hand pointer (32x32 Windows cursor, 32-bit)
    resources/Splash/splash.png  the splash picture (480x300)
    resources/pendrel.png        the application icon (64x64)
    resources/pendrel.ico        the application icon at 16, 24, 32, 48 and 64 pixels

Everything is drawn here with a small anti-aliased rasteriser and a monoline
stroke font, so the output is byte-for-byte the same on every run.

    python3 resources/tools/make_resources.py            # rewrite the files
    python3 resources/tools/make_resources.py --check    # exit 1 if any is stale
"""

import argparse
import math
import os
import struct
import sys
import zlib

RESOURCES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---------------------------------------------------------------------------
# Rasteriser: shapes are gathered into a coverage mask (pixel index ->
# coverage 0..1, union by maximum), and a mask is then painted onto a canvas
# in one pass so that overlapping parts of one shape never blend twice.
# Pixel (x, y) covers the square [x, x+1) x [y, y+1).

class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        n = width * height
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def fill(self, color_at):
        """Opaque fill; color_at(x, y) gives (r, g, b) for the pixel centre."""
        for y in range(self.h):
            for x in range(self.w):
                i = y * self.w + x
                c = color_at(x + 0.5, y + 0.5)
                self.r[i], self.g[i], self.b[i] = c
                self.a[i] = 1.0

    def paint(self, mask, color, opacity=1.0):
        """Source-over compositing of a solid colour, or of color(x, y)."""
        w = self.w
        for i, cov in mask.items():
            alpha = cov * opacity
            if alpha <= 0.0:
                continue
            if callable(color):
                c = color(i % w + 0.5, i // w + 0.5)
            else:
                c = color
            below = self.a[i] * (1.0 - alpha)
            out = alpha + below
            self.r[i] = (c[0] * alpha + self.r[i] * below) / out
            self.g[i] = (c[1] * alpha + self.g[i] * below) / out
            self.b[i] = (c[2] * alpha + self.b[i] * below) / out
            self.a[i] = out

    def rgba_rows(self, dither=False):
        """Rows of (r, g, b, a) byte tuples, optionally with ordered dithering
        so that soft gradients do not band."""
        bayer = (0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5)
        rows = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                i = y * self.w + x
                # Rounding threshold: the pixel's Bayer level, or one half.
                d = (bayer[(y % 4) * 4 + x % 4] + 0.5) / 16.0 if dither else 0.5
                row.append((_byte(self.r[i] + d), _byte(self.g[i] + d), _byte(self.b[i] + d),
                            _byte(self.a[i] * 255.0 + 0.5)))
            rows.append(row)
        return rows


def _byte(v):
    v = int(math.floor(v))
    return 0 if v < 0 else 255 if v > 255 else v


def _merge(mask, part):
    for i, cov in part.items():
        if cov > 1.0:
            cov = 1.0
        if cov > mask.get(i, 0.0):
            mask[i] = cov


def capsule(mask, canvas, x0, y0, x1, y1, radius):
    """A straight stroke with round ends."""
    w, h = canvas.w, canvas.h
    minx = max(0, int(math.floor(min(x0, x1) - radius - 1)))
    maxx = min(w - 1, int(math.ceil(max(x0, x1) + radius + 1)))
    miny = max(0, int(math.floor(min(y0, y1) - radius - 1)))
    maxy = min(h - 1, int(math.ceil(max(y0, y1) + radius + 1)))
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    for py in range(miny, maxy + 1):
        cy = py + 0.5
        for px in range(minx, maxx + 1):
            cx = px + 0.5
            t = 0.0
            if length2 > 0.0:
                t = ((cx - x0) * dx + (cy - y0) * dy) / length2
                t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
            ex = cx - (x0 + t * dx)
            ey = cy - (y0 + t * dy)
            cov = radius + 0.5 - math.sqrt(ex * ex + ey * ey)
            if cov <= 0.0:
                continue
            if cov > 1.0:
                cov = 1.0
            i = py * w + px
            if cov > mask.get(i, 0.0):
                mask[i] = cov


def polyline(mask, canvas, points, width, closed=False):
    pts = list(points)
    if closed:
        pts.append(pts[0])
    if len(pts) == 1:
        capsule(mask, canvas, pts[0][0], pts[0][1], pts[0][0], pts[0][1], width / 2.0)
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        capsule(mask, canvas, xa, ya, xb, yb, width / 2.0)


def polygon(mask, canvas, points, sub=6):
    """Even-odd fill: exact horizontal coverage, `sub` sample rows per pixel."""
    w, h = canvas.w, canvas.h
    ys = [p[1] for p in points]
    miny = max(0, int(math.floor(min(ys))))
    maxy = min(h - 1, int(math.ceil(max(ys))))
    n = len(points)
    acc = {}
    weight = 1.0 / sub
    for py in range(miny, maxy + 1):
        for s in range(sub):
            y = py + (s + 0.5) / sub
            xs = []
            for k in range(n):
                xa, ya = points[k]
                xb, yb = points[(k + 1) % n]
                if (ya <= y < yb) or (yb <= y < ya):
                    xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for j in range(0, len(xs) - 1, 2):
                left = max(0.0, xs[j])
                right = min(float(w), xs[j + 1])
                px = int(math.floor(left))
                while px < right and px < w:
                    overlap = min(right, px + 1.0) - max(left, float(px))
                    if overlap > 0.0:
                        i = py * w + px
                        acc[i] = acc.get(i, 0.0) + overlap * weight
                    px += 1
    _merge(mask, acc)


def arc(cx, cy, rx, ry, a0, a1, steps=None):
    """Points along an ellipse from angle a0 to a1 in degrees; angles grow
    counter-clockwise with y pointing up (the font's coordinates)."""
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / 6.0))
    pts = []
    for k in range(steps + 1):
        t = math.radians(a0 + (a1 - a0) * k / steps)
        pts.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
    return pts


def rounded_rect(x0, y0, x1, y1, r, corners=(True, True, True, True)):
    """Outline points (y down), corners in the order top-left, top-right,
    bottom-right, bottom-left."""
    pts = []
    corner_arcs = (
        (x0 + r, y0 + r, 180, 270, (x0, y0)),
        (x1 - r, y0 + r, 270, 360, (x1, y0)),
        (x1 - r, y1 - r, 0, 90, (x1, y1)),
        (x0 + r, y1 - r, 90, 180, (x0, y1)),
    )
    for rounded, (cx, cy, a0, a1, corner) in zip(corners, corner_arcs):
        if rounded and r > 0:
            for k in range(9):
                t = math.radians(a0 + (a1 - a0) * k / 8)
                pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
        else:
            pts.append(corner)
    return pts


def lerp_color(c0, c1, t):
    t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def hex_color(s):
    return (int(s[1:3], 16), int(s[3:5], 16), int(s[5:7], 16))


# ---------------------------------------------------------------------------
# Monoline stroke font. Units: baseline at 0, y up, x-height 5, capitals 7,
# ascenders 7.5, descenders -2.5. Each glyph is (ink width, strokes) where a
# stroke is a list of points; a single point is a dot.

def _glyphs():
    g = {}
    o = arc(2.5, 2.5, 2.5, 2.5, 0, 360, 60)
    g["o"] = (5.0, [o])
    g["e"] = (5.0, [[(0.0, 2.5), (5.0, 2.5)] + arc(2.5, 2.5, 2.5, 2.5, 0, 318, 53)[1:]])
    g["a"] = (5.0, [o, [(5.0, 5.0), (5.0, 0.0)]])
    g["d"] = (5.0, [o, [(5.0, 7.5), (5.0, 0.0)]])
    g["p"] = (5.0, [o, [(0.0, 5.0), (0.0, -2.5)]])
    g["g"] = (5.0, [o, [(5.0, 5.0), (5.0, 0.0)] + arc(2.5, 0.0, 2.5, 2.3, 0, -150, 25)[1:]])
    g["n"] = (4.5, [[(0.0, 0.0), (0.0, 5.0)],
                    [(0.0, 2.75)] + arc(2.25, 2.75, 2.25, 2.25, 180, 0, 30) + [(4.5, 0.0)]])
    g["m"] = (7.4, [[(0.0, 0.0), (0.0, 5.0)],
                    arc(1.85, 3.15, 1.85, 1.85, 180, 0, 24) + [(3.7, 0.0)],
                    arc(5.55, 3.15, 1.85, 1.85, 180, 0, 24) + [(7.4, 0.0)]])
    g["r"] = (2.9, [[(0.0, 0.0), (0.0, 5.0)],
                    [(0.0, 2.9)] + arc(2.5, 2.6, 2.5, 2.4, 180, 78, 16)])
    g["l"] = (0.0, [[(0.0, 0.0), (0.0, 7.5)]])
    g["i"] = (0.0, [[(0.0, 0.0), (0.0, 5.0)], [(0.0, 6.9)]])
    g["t"] = (3.0, [[(1.1, 6.6), (1.1, 1.3)] + arc(2.4, 1.3, 1.3, 1.3, 180, 270, 12) + [(3.0, 0.0)],
                    [(0.0, 5.0), (2.9, 5.0)]])
    g["f"] = (3.1, [[(1.1, 0.0), (1.1, 5.9)] + arc(2.5, 5.9, 1.4, 1.5, 180, 60, 14),
                    [(0.0, 5.0), (2.9, 5.0)]])
    g["s"] = (4.2, [arc(2.1, 3.75, 2.0, 1.25, 25, 270, 34),
                    arc(2.1, 1.25, 2.1, 1.25, 90, -155, 34)])
    g["P"] = (4.1, [[(0.0, 0.0), (0.0, 7.0), (2.1, 7.0)] + arc(2.1, 5.1, 2.0, 1.9, 90, -90, 24)
                    + [(0.0, 3.2)]])
    g["E"] = (3.9, [[(3.9, 7.0), (0.0, 7.0), (0.0, 0.0), (3.9, 0.0)], [(0.0, 3.6), (3.3, 3.6)]])
    g["F"] = (3.8, [[(3.8, 7.0), (0.0, 7.0), (0.0, 0.0)], [(0.0, 3.7), (3.2, 3.7)]])
    g["D"] = (5.1, [[(1.7, 7.0), (0.0, 7.0), (0.0, 0.0), (1.7, 0.0)],
                    arc(1.7, 3.5, 3.4, 3.5, -90, 90, 36)])
    g["-"] = (2.4, [[(0.0, 2.6), (2.4, 2.6)]])
    g[","] = (0.4, [[(0.4, 0.3), (-0.2, -1.3)]])
    g[" "] = (1.4, [])
    return g


GLYPHS = _glyphs()
KERNING = {("r", "e"): -0.5, ("r", " "): -0.4, ("F", ","): -1.2, ("P", "e"): -0.2,
           ("t", "o"): -0.3, ("e", "r"): -0.1}
TRACKING = 1.25


def text_layout(text, stroke):
    """(x offset of each glyph in units, total ink width in units)."""
    xs = []
    x = 0.0
    for k, ch in enumerate(text):
        width = GLYPHS[ch][0]
        xs.append(x)
        x += width
        if k + 1 < len(text):
            x += TRACKING + stroke + KERNING.get((ch, text[k + 1]), 0.0)
    return xs, x + stroke


def draw_text(mask, canvas, text, left, baseline, scale, stroke):
    """Strokes of `text` with the ink starting at `left` pixels."""
    xs, _ = text_layout(text, stroke)
    half = stroke / 2.0
    for ch, gx in zip(text, xs):
        for line in GLYPHS[ch][1]:
            pts = [(left + (gx + half + x) * scale, baseline - y * scale) for x, y in line]
            width = stroke * scale * (1.2 if len(pts) == 1 else 1.0)
            polyline(mask, canvas, pts, width)


def text_width(text, scale, stroke):
    return text_layout(text, stroke)[1] * scale


# ---------------------------------------------------------------------------
# The application icon: a page with a folded corner coming out of an open
# envelope. Drawn on a 64-unit grid, scaled to any size.

def draw_icon(canvas, ox, oy, size):
    s = size / 64.0

    def pt(x, y):
        return (ox + x * s, oy + y * s)

    def pts(seq):
        return [pt(x, y) for x, y in seq]

    def line_w(units, minimum=1.0):
        return max(minimum, units * s)

    outline_blue = hex_color("#1d4a85")
    # Back of the envelope with its open flap, behind the page.
    m = {}
    polygon(m, canvas, pts(rounded_rect(6, 27, 58, 58, 4)))
    canvas.paint(m, hex_color("#2a5f9f"))
    m = {}
    polygon(m, canvas, pts([(7, 28), (32, 11), (57, 28)]))
    canvas.paint(m, hex_color("#5d95d8"))
    m = {}
    polyline(m, canvas, pts([(7, 28), (32, 11), (57, 28)]), line_w(1.6), closed=True)
    polyline(m, canvas, pts(rounded_rect(6, 27, 58, 58, 4)), line_w(2.0), closed=True)
    canvas.paint(m, outline_blue)

    # The page.
    page = [(15, 4), (40, 4), (50, 14), (50, 50), (15, 50)]
    m = {}
    polygon(m, canvas, pts(page))
    canvas.paint(m, (255, 255, 255))
    fold = [(40, 4), (40, 14), (50, 14)]
    m = {}
    polygon(m, canvas, pts(fold))
    canvas.paint(m, hex_color("#d3ddea"))
    m = {}
    polyline(m, canvas, pts(page), line_w(2.0), closed=True)
    polyline(m, canvas, pts(fold), line_w(1.4), closed=True)
    canvas.paint(m, hex_color("#6b7e96"))
    if size >= 24:
        m = {}
        polyline(m, canvas, pts([(21, 13.5), (33, 13.5)]), line_w(3.0))
        canvas.paint(m, hex_color("#d6574a"))
        m = {}
        polyline(m, canvas, pts([(21, 20), (44, 20)]), line_w(2.0))
        polyline(m, canvas, pts([(21, 26), (44, 26)]), line_w(2.0))
        polyline(m, canvas, pts([(21, 32), (38, 32)]), line_w(2.0))
        canvas.paint(m, hex_color("#aab7c7"))
    else:
        m = {}
        polyline(m, canvas, pts([(21, 15), (44, 15)]), line_w(4.0))
        canvas.paint(m, hex_color("#d6574a"))

    # The front pocket of the envelope, over the lower part of the page.
    pocket = [(6, 34), (32, 48), (58, 34)] + rounded_rect(6, 27, 58, 58, 4)[18:]
    top, bottom = oy + 34 * s, oy + 58 * s
    m = {}
    polygon(m, canvas, pts(pocket))
    canvas.paint(m, lambda x, y: lerp_color(hex_color("#4f8ee0"), hex_color("#336fc0"),
                                            (y - top) / (bottom - top)))
    if size >= 32:
        m = {}
        polyline(m, canvas, pts([(8.5, 55.5), (26, 44)]), line_w(1.4))
        polyline(m, canvas, pts([(55.5, 55.5), (38, 44)]), line_w(1.4))
        canvas.paint(m, hex_color("#7fb0ec"), 0.8)
    m = {}
    polyline(m, canvas, pts(pocket), line_w(2.0), closed=True)
    canvas.paint(m, outline_blue)


def make_icon(size):
    canvas = Canvas(size, size)
    draw_icon(canvas, 0.0, 0.0, size)
    return canvas


# ---------------------------------------------------------------------------
# The splash picture.

def make_splash():
    w, h = 480, 300
    canvas = Canvas(w, h)
    top, bottom = hex_color("#fbfcfe"), hex_color("#d4e2f2")

    def background(x, y):
        # Mostly vertical, leaning a little to the right.
        return lerp_color(top, bottom, (y + 0.25 * x - 20.0) / (h + 0.25 * w - 60.0))

    canvas.fill(background)

    # A faint wide arc behind the icon, for depth.
    m = {}
    polygon(m, canvas, [(x, 300 - 95 * math.sin(math.pi * x / w) - 40) for x in
                        range(0, w + 1, 4)] + [(w, h), (0, h)])
    canvas.paint(m, (255, 255, 255), 0.28)

    draw_icon(canvas, (w - 88) / 2.0, 26.0, 88)

    title, scale, stroke = "Pendrel", 6.6, 0.92
    m = {}
    draw_text(m, canvas, title, (w - text_width(title, scale, stroke)) / 2.0, 182.0, scale, stroke)
    canvas.paint(m, hex_color("#1c3a60"))

    # A short rule between the name and the line under it.
    m = {}
    polyline(m, canvas, [(w / 2.0 - 22, 205.5), (w / 2.0 + 22, 205.5)], 2.0)
    canvas.paint(m, hex_color("#3f7fcf"))

    sub, scale, stroke = "E-mail to PDF, one file per message", 2.05, 0.74
    m = {}
    draw_text(m, canvas, sub, (w - text_width(sub, scale, stroke)) / 2.0, 236.0, scale, stroke)
    canvas.paint(m, hex_color("#4d5f78"))

    # Frame: the splash shows without a window border.
    m = {}
    polyline(m, canvas, [(0.5, 0.5), (w - 0.5, 0.5), (w - 0.5, h - 0.5), (0.5, h - 0.5)], 1.0,
             closed=True)
    canvas.paint(m, hex_color("#9fb4cd"))
    m = {}
    polygon(m, canvas, [(1, h - 5), (w - 1, h - 5), (w - 1, h - 1), (1, h - 1)])
    canvas.paint(m, lambda x, y: lerp_color(hex_color("#3f7fcf"), hex_color("#2a5f9f"), x / w))
    return canvas


# ---------------------------------------------------------------------------
# The hand pointer, drawn pixel by pixel: '#' is the black outline; what the
# outline encloses is filled white, the rest stays transparent.

HAND = (
    ".....##...........",
    "....#..#..........",
    "....#..#..........",
    "....#..#..........",
    "....#..#..........",
    "....#..###........",
    "....#..#..###.....",
    "....#..#..#..###..",
    "....#..#..#..#..#.",
    ".##.#..#..#..#..#.",
    "#..##...........#.",
    "#...#...........#.",
    ".#..............#.",
    "..#.............#.",
    "..#.............#.",
    "...#...........#..",
    "...#...........#..",
    "....#.........#...",
    "....#.........#...",
    "....#.........#...",
    "....###########...",
)
HAND_ORIGIN = (7, 4)           # where the drawing sits in the 32x32 cell
HAND_TIP = (5, 0)              # the fingertip within the drawing


def hand_pixels():
    """32x32 rows of (r, g, b, a) and the hotspot."""
    size = 32
    rows_h, cols_h = len(HAND), len(HAND[0])
    assert all(len(r) == cols_h for r in HAND)
    grid = [["."] * size for _ in range(size)]
    ox, oy = HAND_ORIGIN
    for y, row in enumerate(HAND):
        for x, ch in enumerate(row):
            grid[oy + y][ox + x] = ch
    # Flood the outside from the border (4-neighbourhood: the outline's
    # diagonal steps still close it).
    outside = [[False] * size for _ in range(size)]
    stack = [(x, y) for x in range(size) for y in (0, size - 1)]
    stack += [(x, y) for y in range(size) for x in (0, size - 1)]
    while stack:
        x, y = stack.pop()
        if not (0 <= x < size and 0 <= y < size) or outside[y][x] or grid[y][x] == "#":
            continue
        outside[y][x] = True
        stack += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if grid[y][x] == "#":
                row.append((0, 0, 0, 255))
            elif outside[y][x]:
                row.append((0, 0, 0, 0))
            else:
                row.append((255, 255, 255, 255))
        rows.append(row)
    hotspot = (ox + HAND_TIP[0], oy + HAND_TIP[1])
    assert grid[hotspot[1]][hotspot[0]] == "#"
    return rows, hotspot


# ---------------------------------------------------------------------------
# File formats.

def png_bytes(rows):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for px in row:
            raw.extend(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_bytes(rows):
    """BITMAPINFOHEADER, 32-bit BGRA colour bitmap and 1-bit AND mask, both
    bottom-up; the header's height counts both, so it is doubled."""
    height, width = len(rows), len(rows[0])
    colour = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:                      # 1 = screen shows through
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def icon_file_bytes(kind, images):
    """An .ico (kind 1) or .cur (kind 2) holding (rows, hotspot) images. For
    an .ico the two directory words are colour planes and bits per pixel."""
    directory = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for rows, hotspot in images:
        dib = dib_bytes(rows)
        w, h = len(rows[0]), len(rows)
        word1, word2 = hotspot if kind == 2 else (1, 32)
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, word1, word2, len(dib),
                               offset + len(blobs))
        blobs += dib
    return directory + entries + blobs


# ---------------------------------------------------------------------------

def outputs():
    hand, hotspot = hand_pixels()
    icons = {size: make_icon(size).rgba_rows() for size in (16, 24, 32, 48, 64)}
    return {
        "HAND-M.CUR": icon_file_bytes(2, [(hand, hotspot)]),
        os.path.join("Splash", "splash.png"): png_bytes(make_splash().rgba_rows(dither=True)),
        "pendrel.png": png_bytes(icons[64]),
        "pendrel.ico": icon_file_bytes(1, [(icons[s], None) for s in sorted(icons)]),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the files on disk instead of writing them")
    parser.add_argument("--out", default=RESOURCES,
                        help="folder to write into (default: the resources folder)")
    args = parser.parse_args()
    stale = []
    for name, data in outputs().items():
        path = os.path.join(args.out, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(name)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("wrote %s (%d bytes)" % (path, len(data)))
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
