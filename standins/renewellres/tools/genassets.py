#!/usr/bin/env python3
"""Writes what the updater's stand-in resource library and program folder need:
    DIR/res/101.ico        the window icon (a green circle with a white downward arrow), 16x16 and
                           32x32, 32 bits per pixel
    DIR/files/language.ini UTF-16LE, beside the program, from languages.tsv
    DIR/assets.stamp
Usage: genassets.py --out DIR"""
import os
import struct
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))


def draw(size):
    px = []
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = x - c, y - c
            if dx * dx + dy * dy > r * r:
                row.append((0, 0, 0, 0))
                continue
            # the arrow: a shaft and a head, in the upper-left based unit square
            u, v = x / size, y / size
            shaft = 0.42 <= u <= 0.58 and 0.18 <= v <= 0.55
            head = v >= 0.5 and v <= 0.8 and abs(u - 0.5) <= (0.8 - v) * 0.9
            if shaft or head:
                row.append((255, 255, 255, 255))
            else:
                shade = int(150 + 60 * (1 - y / size))
                row.append((40, shade, 70, 255))
        px.append(row)
    return px


def bmp_entry(size):
    px = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    data = b""
    for y in reversed(range(size)):
        for (r, g, b, a) in px[y]:
            data += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for y in reversed(range(size)):
        bits = 0
        row = bytearray(mask_row)
        for x in range(size):
            if px[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    return header + data + mask


def write_ico(path):
    images = [bmp_entry(s) for s in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    with open(path, "wb") as f:
        f.write(out)


def write_language_ini(path):
    langs = []
    with open(os.path.join(HERE, "languages.tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line and not line.startswith("#"):
                langs.append(line.split("\t"))
    ini = ["[language]", "type=" + langs[0][1]]
    for _, section, resdllpath, _ in langs:
        ini.append("[%s]" % section)
        ini.append("resdllpath=" + resdllpath)
        for _, _, _, shown in langs:
            ini.append("%s=%s" % (shown, shown))
    text = "\r\n".join(ini) + "\r\n"
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def main():
    out = sys.argv[sys.argv.index("--out") + 1]
    os.makedirs(os.path.join(out, "res"), exist_ok=True)
    os.makedirs(os.path.join(out, "files"), exist_ok=True)
    write_ico(os.path.join(out, "res", "101.ico"))
    write_language_ini(os.path.join(out, "files", "language.ini"))
    with open(os.path.join(out, "assets.stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
