#!/usr/bin/env python3
"""Draws the installer's icon: 32x32, 16 colours, one image. Run once; the .ico is committed."""
import struct
import sys

# The 16 colours of the standard palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, YELLOW, BLUE = 0, 7, 11, 12


def pixel(x, y):
    """A box with an arrow into it; None is transparent. y counts from the top."""
    if 4 <= x <= 27 and 16 <= y <= 29:
        if x in (4, 27) or y in (16, 29):
            return BLACK
        return YELLOW if y < 20 else GREY
    if 13 <= x <= 18 and 2 <= y <= 10:
        return BLUE
    if 9 <= x <= 22 and 11 <= y <= 15 and abs(x - 15.5) <= 15 - y + 1.5:
        return BLUE
    return None


def main(path):
    rows = []
    mask_rows = []
    for y in range(31, -1, -1):  # bottom-up, as bitmaps are stored
        nibbles = [pixel(x, y) for x in range(32)]
        row = bytearray()
        for x in range(0, 32, 2):
            a = nibbles[x] if nibbles[x] is not None else 0
            b = nibbles[x + 1] if nibbles[x + 1] is not None else 0
            row.append((a << 4) | b)
        rows.append(bytes(row))
        bits = 0
        for x in range(32):
            bits = (bits << 1) | (1 if nibbles[x] is None else 0)
        mask_rows.append(struct.pack(">I", bits))
    xor = b"".join(rows)
    mask = b"".join(mask_rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + xor + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(icondir + entry + image)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "setup.ico")
