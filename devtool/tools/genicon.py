#!/usr/bin/env python3
"""Draws the settings tool's icon (a camera on a blue tile) as a 32-bit .ico with 32x32 and 16x16
images, so no binary picture lives in the sources."""
import struct
import sys


def draw(size):
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    s = size / 32.0

    def box(x0, y0, x1, y1, colour):
        for y in range(int(y0 * s), int(y1 * s)):
            for x in range(int(x0 * s), int(x1 * s)):
                px[y][x] = colour

    def disc(cx, cy, r, colour):
        for y in range(size):
            for x in range(size):
                if (x + 0.5 - cx * s) ** 2 + (y + 0.5 - cy * s) ** 2 <= (r * s) ** 2:
                    px[y][x] = colour

    box(1, 1, 31, 31, (0xB0, 0x60, 0x20, 255))    # blue tile (BGRA)
    box(5, 10, 23, 24, (0x30, 0x30, 0x30, 255))   # camera body
    box(23, 13, 29, 21, (0x30, 0x30, 0x30, 255))  # lens hood
    disc(14, 17, 5, (0xE0, 0xE0, 0xE0, 255))      # lens ring
    disc(14, 17, 3, (0x80, 0x40, 0x10, 255))      # glass
    box(7, 7, 12, 10, (0x30, 0x30, 0x30, 255))    # top clip
    return px


def image(size):
    px = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(bytes(px[y][x]) for y in reversed(range(size)) for x in range(size))
    row = ((size + 31) // 32) * 4
    mask = bytes(row * size)
    return header + xor + mask


def main(path):
    sizes = [32, 16]
    images = [image(n) for n in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1])
