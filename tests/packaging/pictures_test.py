#!/usr/bin/env python3
"""The pictures rendered from resources/svg/ and packed by pack_icons.py: the
hand pointer's hot spot is the black fingertip, the icon files hold every size,
the splash has the size the splash window lays out.

    pictures_test.py TOOLS_DIR PROGRAM_DIR ICON_DIR ICO
"""
import os
import struct
import sys
import unittest

TOOLS, PROGRAM, ICONS, ICO = sys.argv[1:5]
sys.path.insert(0, TOOLS)
import pack_icons  # noqa: E402


def entries(path):
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack("<HHH", data[:6])
    found = []
    for k in range(count):
        w, h, _, _, word1, word2, size, offset = struct.unpack(
            "<BBBBHHII", data[6 + 16 * k:22 + 16 * k])
        found.append((w or 256, h or 256, word1, word2, data[offset:offset + size]))
    return kind, found


def dib_pixel(dib, x, y):
    """(b, g, r, a) of pixel (x, y), y down, in a bottom-up 32-bit DIB."""
    _, width, doubled = struct.unpack("<Iii", dib[:12])
    row = doubled // 2 - 1 - y
    at = 40 + (row * width + x) * 4
    return tuple(dib[at:at + 4])


class Pictures(unittest.TestCase):
    def test_hand_pointer_points_with_its_fingertip(self):
        kind, found = entries(os.path.join(PROGRAM, "HAND-M.CUR"))
        self.assertEqual(kind, 2)
        self.assertEqual(len(found), 1)
        w, h, x, y, dib = found[0]
        self.assertEqual((w, h), (32, 32))
        self.assertEqual((x, y), (12, 4))
        self.assertEqual(dib_pixel(dib, x, y), (0, 0, 0, 255))
        self.assertEqual(dib_pixel(dib, x, y - 1)[3], 0)  # nothing above the tip
        self.assertEqual(dib_pixel(dib, 13, 8), (255, 255, 255, 255))  # inside the finger

    def test_icon_holds_each_size(self):
        kind, found = entries(ICO)
        self.assertEqual(kind, 1)
        self.assertEqual([(w, h) for w, h, *_ in found], [(s, s) for s in (16, 24, 32, 48, 64)])
        for w, _, planes, bits, dib in found:
            self.assertEqual((planes, bits), (1, 32))
            self.assertEqual(len(dib), 40 + w * w * 4 + ((w + 31) // 32) * 4 * w)

    def test_rendered_sizes(self):
        for name in os.listdir(ICONS):
            size = int(name.split("x")[0])
            rows = pack_icons.read_png(os.path.join(ICONS, name))
            self.assertEqual((len(rows[0]), len(rows)), (size, size), name)
            # The page is white right of its lines and the envelope's pocket blue.
            r, g, b, a = rows[int(23 * size / 64)][int(46 * size / 64)]
            self.assertTrue(min(r, g, b) >= 240 and a == 255, name)
            r, g, b, a = rows[int(52 * size / 64)][int(32 * size / 64)]
            self.assertTrue(b > r + 60 and a == 255, name)
        with open(os.path.join(PROGRAM, "Splash", "splash.png"), "rb") as f:
            header = f.read(24)
        self.assertEqual(struct.unpack(">II", header[16:24]), (480, 300))

    def test_only_rgba_pictures_are_packed(self):
        with self.assertRaises(ValueError):
            pack_icons.read_png(__file__)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
