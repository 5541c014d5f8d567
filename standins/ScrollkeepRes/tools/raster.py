"""Tiny anti-aliased raster canvas and image writers (BMP, ICO, GIF) using only the standard
library, so the resource pictures can be generated on any build machine.

Shapes are drawn from signed distance functions: a pixel's coverage is how far its centre lies
inside the shape, clamped to one pixel, which gives smooth edges without supersampling.
"""

import math
import struct


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    """Linear blend of two RGB tuples."""
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---- signed distance functions (negative inside) -------------------------------------------

def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_ellipse(cx, cy, rx, ry):
    # Scaled-circle approximation: exact on the axes, close enough for small glyphs.
    k = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * k


def sd_box(x0, y0, x1, y1, r=0.0):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r

    return f


def sd_segment(ax, ay, bx, by, w):
    """A capsule: the segment a-b with round ends, w thick."""
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-9

    def f(x, y):
        t = clamp(((x - ax) * dx + (y - ay) * dy) / ll)
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - w / 2.0

    return f


def sd_polyline(points, w):
    segs = [sd_segment(points[i][0], points[i][1], points[i + 1][0], points[i + 1][1], w)
            for i in range(len(points) - 1)]
    return lambda x, y: min(s(x, y) for s in segs)


def sd_polygon(points):
    n = len(points)

    def f(x, y):
        d = float("inf")
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            ex, ey = xj - xi, yj - yi
            ll = ex * ex + ey * ey or 1e-9
            t = clamp(((x - xi) * ex + (y - yi) * ey) / ll)
            d = min(d, math.hypot(x - xi - ex * t, y - yi - ey * t))
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return -d if inside else d

    return f


def sd_arc(cx, cy, r, a0, a1, w):
    """A stroke along the circle of radius r from angle a0 to a1 (degrees, 0 = right, clockwise
    because y grows downwards), w thick, with round ends."""
    a0r, a1r = math.radians(a0), math.radians(a1)
    p0 = (cx + r * math.cos(a0r), cy + r * math.sin(a0r))
    p1 = (cx + r * math.cos(a1r), cy + r * math.sin(a1r))

    def f(x, y):
        ang = math.atan2(y - cy, x - cx)
        # Is the angle within [a0, a1] going clockwise (increasing)?
        span = (a1r - a0r) % (2 * math.pi)
        rel = (ang - a0r) % (2 * math.pi)
        if rel <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - w / 2.0
        return min(math.hypot(x - p0[0], y - p0[1]), math.hypot(x - p1[0], y - p1[1])) - w / 2.0

    return f


def sd_ring(sdf, w):
    return lambda x, y: abs(sdf(x, y)) - w / 2.0


def sd_union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def sd_subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def sd_intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def sd_heart(cx, cy, s):
    """A heart about 2s wide centred at (cx, cy)."""
    lobe = s * 0.55
    left = sd_circle(cx - s * 0.48, cy - s * 0.25, lobe)
    right = sd_circle(cx + s * 0.48, cy - s * 0.25, lobe)
    tip = sd_polygon([(cx - s * 1.0, cy - s * 0.05), (cx + s * 1.0, cy - s * 0.05),
                      (cx, cy + s * 0.95)])
    return sd_union(left, right, tip)


def sd_star(cx, cy, ro, ri, n=5, rot=-90.0):
    pts = []
    for i in range(n * 2):
        a = math.radians(rot + i * 180.0 / n)
        r = ro if i % 2 == 0 else ri
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return sd_polygon(pts)


# ---- canvas ---------------------------------------------------------------------------------

class Canvas:
    """RGBA canvas with straight (not premultiplied) alpha, values 0..255 for colour, 0..1 alpha."""

    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        if fill is None:
            self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]
        else:
            self.px = [[float(fill[0]), float(fill[1]), float(fill[2]), 1.0] for _ in range(w * h)]

    def blend(self, x, y, rgb, a):
        if a <= 0.0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        p = self.px[y * self.w + x]
        da = p[3]
        oa = a + da * (1.0 - a)
        if oa <= 0.0:
            return
        for i in range(3):
            p[i] = (rgb[i] * a + p[i] * da * (1.0 - a)) / oa
        p[3] = oa

    def fill(self, sdf, color, alpha=1.0, box=None, soft=1.0):
        """Fills a shape. color is an RGB tuple or a function (x, y) -> RGB. box limits the pixels
        visited (x0, y0, x1, y1) for speed. soft widens the edge (blurred glows)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                cov = clamp(0.5 - d / soft)
                if cov > 0.0:
                    c = color(x + 0.5, y + 0.5) if callable(color) else color
                    self.blend(x, y, c, cov * alpha)

    def stroke(self, sdf, width, color, alpha=1.0, box=None):
        self.fill(sd_ring(sdf, width), color, alpha, box)

    def gradient_v(self, top, bottom, y0=0, y1=None, x0=0, x1=None):
        """Opaque vertical gradient over a rectangle."""
        y1 = self.h if y1 is None else y1
        x1 = self.w if x1 is None else x1
        span = max(1, y1 - y0 - 1)
        for y in range(y0, y1):
            c = mix(top, bottom, (y - y0) / span)
            for x in range(x0, x1):
                self.px[y * self.w + x] = [c[0], c[1], c[2], 1.0]

    def hline(self, y, color, x0=0, x1=None, alpha=1.0):
        x1 = self.w if x1 is None else x1
        for x in range(x0, x1):
            self.blend(x, y, color, alpha)

    def paste(self, other, dx, dy):
        for y in range(other.h):
            for x in range(other.w):
                p = other.px[y * other.w + x]
                self.blend(dx + x, dy + y, p, p[3])

    def get(self, x, y):
        return self.px[y * self.w + x]


def hstrip(frames):
    """Joins equally high canvases left to right into one strip."""
    h = frames[0].h
    out = Canvas(sum(f.w for f in frames), h)
    x = 0
    for f in frames:
        for yy in range(h):
            for xx in range(f.w):
                out.px[yy * out.w + x + xx] = list(f.px[yy * f.w + xx])
        x += f.w
    return out


# ---- writers --------------------------------------------------------------------------------

def _rgb_rows(canvas, matte, key, key_below):
    """Rows of 8-bit RGB: pixels with alpha below key_below become the key colour (a mask colour
    such as magenta), the others are composed over the matte colour."""
    rows = []
    for y in range(canvas.h):
        row = []
        for x in range(canvas.w):
            r, g, b, a = canvas.get(x, y)
            if key is not None and a < key_below:
                row.append(tuple(key))
                continue
            c = mix(matte, (r, g, b), a) if a < 1.0 else (r, g, b)
            row.append(tuple(int(round(clamp(v, 0, 255))) for v in c))
        rows.append(row)
    return rows


def write_bmp(path, canvas, matte=(255, 255, 255), key=None, key_below=0.5):
    """24-bit bottom-up BMP. With a key colour, mostly transparent pixels get that colour so an
    image list loaded with it as mask colour shows them transparent."""
    rows = _rgb_rows(canvas, matte, key, key_below)
    stride = (canvas.w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(data), 2835, 2835,
                       0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def _ico_image(canvas):
    w, h = canvas.w, canvas.h
    xor = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            r, g, b, a = canvas.get(x, y)
            ai = int(round(clamp(a) * 255))
            if ai == 0:
                xor += b"\0\0\0\0"
            else:
                xor += bytes((int(round(clamp(b, 0, 255))), int(round(clamp(g, 0, 255))),
                              int(round(clamp(r, 0, 255))), ai))
    mask_stride = ((w + 31) // 32) * 4
    andm = bytearray()
    for y in reversed(range(h)):
        line = bytearray(mask_stride)
        for x in range(w):
            if canvas.get(x, y)[3] < 0.5:
                line[x // 8] |= 0x80 >> (x % 8)
        andm += line
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    return info + xor + andm


def write_ico(path, canvases):
    """Icon file holding one 32-bit image (alpha plus AND mask) per canvas."""
    images = [_ico_image(c) for c in canvases]
    out = bytearray(struct.pack("<HHH", 0, 1, len(canvases)))
    offset = 6 + 16 * len(canvases)
    for c, img in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    with open(path, "wb") as f:
        f.write(out)


def _lzw(indices, min_code):
    """GIF LZW: variable-width codes, packed least significant bit first."""
    clear, end = 1 << min_code, (1 << min_code) + 1
    out = bytearray()
    acc, nbits = 0, 0
    width = min_code + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {}
    next_code = end + 1
    emit(clear)
    prefix = None
    for k in indices:
        if prefix is None:
            prefix = k
            continue
        key = (prefix, k)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {}
            next_code = end + 1
            width = min_code + 1
        prefix = k
    if prefix is not None:
        emit(prefix)
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def write_gif(path, canvas, matte=(255, 255, 255)):
    """GIF89a with one transparent palette entry. Half-covered edge pixels are composed over the
    matte colour (the message views are white)."""
    rows = _rgb_rows(canvas, matte, None, 0.0)
    counts = {}
    for y in range(canvas.h):
        for x in range(canvas.w):
            if canvas.get(x, y)[3] >= 0.5:
                c = rows[y][x]
                counts[c] = counts.get(c, 0) + 1
    palette = sorted(counts, key=lambda c: -counts[c])
    if len(palette) > 255:
        palette = palette[:255]
    lookup = {}

    def index_of(c):
        if c in lookup:
            return lookup[c]
        best = min(range(len(palette)),
                   key=lambda i: sum((palette[i][j] - c[j]) ** 2 for j in range(3)))
        lookup[c] = best + 1
        return best + 1

    for i, c in enumerate(palette):
        lookup[c] = i + 1
    indices = []
    for y in range(canvas.h):
        for x in range(canvas.w):
            indices.append(0 if canvas.get(x, y)[3] < 0.5 else index_of(rows[y][x]))
    bits = 1
    while (1 << bits) < len(palette) + 1:
        bits += 1
    size = 1 << bits
    table = bytearray(b"\0\0\0")  # entry 0: transparent
    for c in palette:
        table += bytes(c)
    table += b"\0" * (3 * size - len(table))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", canvas.w, canvas.h, 0x80 | 0x70 | (bits - 1), 0, 0)
    out += table
    out += bytes((0x21, 0xF9, 4, 0x01)) + struct.pack("<H", 0) + bytes((0, 0))
    out += bytes((0x2C,)) + struct.pack("<HHHH", 0, 0, canvas.w, canvas.h) + bytes((0,))
    min_code = max(2, bits)
    data = _lzw(indices, min_code)
    out += bytes((min_code,))
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes((len(chunk),)) + chunk
    out += b"\0;"
    with open(path, "wb") as f:
        f.write(out)
