#!/usr/bin/env python3
"""Draws the program icon res/tovrin.ico: an update floppy disk (navy, with its metal shutter
and a white label carrying a green arrow pointing up), 32x32 and 16x16, 16 colours.
Run it again only to change the icon; the .ico it writes is committed."""

import os
import struct

# The standard 16-colour palette (blue, green, red order is applied when writing).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, GREEN, NAVY, SILVER, GREY, LIME, WHITE = 0, 2, 4, 7, 8, 10, 15


def draw(size):
    """Returns rows (top first) of palette indexes, None where the icon is transparent."""
    s = size / 32.0
    px = [[None] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, colour):   # inclusive, in 32-pixel units
        for y in range(int(y0 * s), int((y1 + 1) * s)):
            for x in range(int(x0 * s), int((x1 + 1) * s)):
                px[y][x] = colour

    rect(1, 1, 30, 30, BLACK)            # outline
    rect(2, 2, 29, 29, NAVY)             # body
    rect(27, 2, 29, 4, BLACK)            # cut corner
    rect(9, 2, 23, 11, SILVER)           # shutter
    rect(18, 4, 21, 9, NAVY)             # its window
    rect(6, 15, 25, 29, WHITE)           # label
    # An arrow pointing up on the label: shaft and head.
    rect(14, 21, 17, 28, GREEN)
    for row in range(6):
        rect(15 - row, 16 + row, 16 + row, 16 + row, LIME if row < 5 else GREEN)
    return px


def icon_image(size):
    px = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    xor_row = (size * 4 + 31) // 32 * 4
    and_row = (size + 31) // 32 * 4
    xor, mask = b"", b""
    for y in reversed(range(size)):      # bottom-up
        row = bytearray(xor_row)
        bits = bytearray(and_row)
        for x in range(size):
            colour = px[y][x]
            if colour is None:
                bits[x // 8] |= 0x80 >> (x % 8)
                colour = 0
            row[x // 2] |= colour << (4 if x % 2 == 0 else 0)
        xor += bytes(row)
        mask += bytes(bits)
    return header + palette + xor + mask


def main():
    images = [(32, icon_image(32)), (16, icon_image(16))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tovrin.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
