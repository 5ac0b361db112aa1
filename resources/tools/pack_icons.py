#!/usr/bin/env python3
"""Wraps rendered PNG pictures in a Windows icon (.ico) or cursor (.cur) file.

    pack_icons.py ico OUT.ico IN.png...          one entry per picture, as given
    pack_icons.py cur OUT.cur X,Y IN.png         one entry, hot spot at pixel (X, Y)

Each entry is a 32-bit BGRA bitmap with its 1-bit mask (set where the picture is
fully transparent), the form every reader of these files takes. The PNGs are
8-bit RGBA, as rsvg-convert writes them. Standard library only.
"""

import struct
import sys
import zlib


def read_png(path):
    """Rows of (r, g, b, a) tuples from an 8-bit RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        raise ValueError("%s: no IHDR" % path)
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError("%s: only 8-bit RGBA without interlacing is read" % path)
    raw = zlib.decompress(idat)
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise ValueError("%s: picture data of the wrong size" % path)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            up_left = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                predictor = left
            elif kind == 2:
                predictor = up
            elif kind == 3:
                predictor = (left + up) // 2
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
            elif kind == 0:
                predictor = 0
            else:
                raise ValueError("%s: unknown row filter %d" % (path, kind))
            line[x] = (line[x] + predictor) & 0xFF
        rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        previous = line
    return rows


def dib_bytes(rows):
    """BITMAPINFOHEADER, bottom-up 32-bit BGRA bitmap and 1-bit mask; the
    header's height counts both, so it is doubled."""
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
            if px[3] == 0:  # 1: the screen shows through
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def icon_file_bytes(kind, images):
    """kind 1 (.ico) or 2 (.cur); images are (rows, hot spot or None). In an
    .ico entry the two words are colour planes and bits per pixel instead."""
    directory = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for rows, hotspot in images:
        width, height = len(rows[0]), len(rows)
        if width > 256 or height > 256:
            raise ValueError("an entry is at most 256 pixels a side")
        dib = dib_bytes(rows)
        word1, word2 = hotspot if kind == 2 else (1, 32)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, word1, word2,
                               len(dib), offset + len(blobs))
        blobs += dib
    return directory + entries + blobs


def main(argv):
    try:
        if len(argv) >= 3 and argv[0] == "ico":
            data = icon_file_bytes(1, [(read_png(p), None) for p in argv[2:]])
        elif len(argv) == 4 and argv[0] == "cur":
            x, y = (int(v) for v in argv[2].split(","))
            rows = read_png(argv[3])
            if not (0 <= x < len(rows[0]) and 0 <= y < len(rows)):
                raise ValueError("the hot spot %d,%d lies outside the picture" % (x, y))
            data = icon_file_bytes(2, [(rows, (x, y))])
        else:
            print(__doc__.strip().splitlines()[2], file=sys.stderr)
            print(__doc__.strip().splitlines()[3], file=sys.stderr)
            return 2
    except (OSError, ValueError) as e:
        print("pack_icons: %s" % e, file=sys.stderr)
        return 1
    with open(argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
