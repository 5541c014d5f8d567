#!/usr/bin/env python3
"""Generates the pictures and text files of the stand-in resource library and its program folder.

    genassets.py --out DIR

writes
    DIR/res/<number>.bmp, DIR/res/<number>.ico     pictures compiled into ScrollkeepRes.dll
    DIR/files/language.ini                         UTF-16LE, beside the program
    DIR/files/<resdllpath>/emotions.ini            UTF-16LE, beside each language's library
    DIR/files/emotion/*.gif                        emotion pictures
    DIR/files/vdkskin/LoadFace.bmp                 login window skin
    DIR/assets.stamp

Everything is drawn here from shapes, so the output is the same on every run and machine.
"""

import argparse
import math
import os
import sys

# Run from the source tree during the build: leave no byte-code cache there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from raster import (Canvas, clamp, hstrip, mix, sd_arc, sd_box, sd_circle, sd_ellipse,  # noqa: E402
                    sd_heart, sd_intersect, sd_polygon, sd_polyline, sd_ring, sd_segment,
                    sd_star, sd_subtract, sd_union, write_bmp, write_gif, write_ico)

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255)

# Skin colours (blue theme, matching the command bar's menu colours).
NAVY = (16, 44, 96)
DEEP = (34, 80, 156)
MID = (74, 128, 206)
HILITE = (120, 168, 235)
SELECT = (118, 156, 229)
BAR_TOP = (240, 245, 253)
BAR_BOTTOM = (212, 225, 246)
BAR_LINE = (176, 196, 228)
GLYPH = (40, 84, 160)


def bar_colour(y, height=30):
    """Colour of the search bar and page bar background (bitmap 147 stretched) at row y."""
    return mix(BAR_TOP, BAR_BOTTOM, clamp(y / float(height - 1)))


# ---- skin bitmaps ---------------------------------------------------------------------------

def gradient_bitmap(w, h, top, bottom, first_row=None, last_row=None):
    c = Canvas(w, h)
    c.gradient_v(top, bottom)
    if first_row:
        c.hline(0, first_row)
    if last_row:
        c.hline(h - 1, last_row)
    return c


def two_tone(w, h, a, b, vertical):
    """2-pixel border strips: the outer line dark, the inner one lighter."""
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            first = (x == 0) if vertical else (y == 0)
            col = a if first else b
            c.px[y * w + x] = [col[0], col[1], col[2], 1.0]
    return c


def combo_arrow():
    w, h = 15, 18
    c = Canvas(w, h)
    c.fill(sd_box(0, 0, w, h, 2.5), lambda x, y: mix((250, 252, 255), (205, 220, 244), y / h))
    c.stroke(sd_box(0.5, 0.5, w - 0.5, h - 0.5, 2.5), 1.0, (120, 150, 205))
    c.fill(sd_polygon([(3.5, 7.0), (11.5, 7.0), (7.5, 11.5)]), NAVY)
    return c


def caption_button(w, h, state, glyph, danger=False):
    """One caption button image. The glyph sits in columns 3..w-4 and the face leaves two columns
    free on the right, so the same strip still looks right when it is cut a pixel narrower."""
    c = Canvas(w, h)
    plate = sd_box(1, -4, w - 2, h - 1, 3.5)
    if state == 1:
        top, bottom, edge = ((236, 104, 88), (196, 52, 40), (250, 170, 160)) if danger else (
            (112, 162, 232), (66, 118, 198), (176, 206, 244))
        c.fill(plate, lambda x, y: mix(top, bottom, y / h))
        c.stroke(plate, 1.0, edge)
    elif state == 2:
        top, bottom, edge = ((150, 30, 24), (178, 46, 34), (110, 20, 16)) if danger else (
            (20, 52, 110), (36, 76, 146), (10, 32, 76))
        c.fill(plate, lambda x, y: mix(top, bottom, y / h))
        c.stroke(plate, 1.0, edge)
    ink = (255, 255, 255) if state else (228, 238, 252)
    cx, cy = (w - 1) / 2.0, h / 2.0
    if state == 2:
        cx, cy = cx + 0.5, cy + 0.5
    if glyph == "min":
        c.fill(sd_segment(cx - 4, cy + 3, cx + 4, cy + 3, 2.0), ink)
    elif glyph == "max":
        box = sd_box(cx - 4.5, cy - 4, cx + 4.5, cy + 4)
        c.stroke(box, 1.2, ink)
        c.fill(sd_box(cx - 4.5, cy - 4, cx + 4.5, cy - 2), ink)
    elif glyph == "restore":
        back = sd_box(cx - 2.5, cy - 5, cx + 4.5, cy + 1)
        front = sd_box(cx - 4.5, cy - 2, cx + 2.5, cy + 4)
        hole = sd_box(cx - 5.5, cy - 3, cx + 3.5, cy + 5)
        back_line = sd_union(sd_ring(back, 1.1), sd_box(cx - 2.5, cy - 5, cx + 4.5, cy - 3.5))
        c.fill(sd_subtract(back_line, hole), ink)
        c.fill(sd_union(sd_ring(front, 1.1), sd_box(cx - 4.5, cy - 2, cx + 2.5, cy - 0.5)), ink)
    elif glyph == "close":
        c.fill(sd_segment(cx - 3.5, cy - 3.5, cx + 3.5, cy + 3.5, 2.0), ink)
        c.fill(sd_segment(cx - 3.5, cy + 3.5, cx + 3.5, cy - 3.5, 2.0), ink)
    return c


def search_button(state):
    w, h = 42, 21
    c = Canvas(w, h)
    # No mask: the corners take the bar's colour at the rows where the button sits.
    for y in range(h):
        col = bar_colour(y + 4)
        for x in range(w):
            c.px[y * w + x] = [col[0], col[1], col[2], 1.0]
    face = sd_box(0.5, 0.5, w - 0.5, h - 0.5, 4.0)
    if state == 0:
        c.fill(face, lambda x, y: mix((84, 140, 218), (38, 86, 166), y / h))
        c.fill(sd_box(2, 1.5, w - 2, h / 2.0, 3.0), (255, 255, 255), 0.16)
        c.stroke(face, 1.0, (24, 58, 124))
    elif state == 1:
        c.fill(face, lambda x, y: mix((255, 255, 255), (206, 223, 248), y / h))
        c.stroke(face, 1.0, SELECT)
    else:
        c.fill(face, lambda x, y: mix((182, 204, 238), (222, 233, 250), y / h))
        c.stroke(face, 1.0, (88, 126, 198))
    return c


def cylinder(c, x0, y0, w, h, dx=0.0, dy=0.0):
    """A small database drum."""
    x0, y0 = x0 + dx, y0 + dy
    rx, ry = w / 2.0, 2.6
    cx = x0 + rx
    body = sd_union(sd_box(x0, y0 + ry, x0 + w, y0 + h - ry), sd_ellipse(cx, y0 + h - ry, rx, ry))
    c.fill(body, lambda x, y: mix((150, 184, 232), (64, 110, 186), clamp((x - x0) / w)))
    c.stroke(body, 1.0, (34, 72, 140))
    for k in (0.38, 0.68):
        yy = y0 + ry + (h - 2 * ry) * k
        c.stroke(sd_arc(cx, yy - ry, rx, 20, 160, 0.0), 0.9, (44, 86, 156), 0.8)
    top = sd_ellipse(cx, y0 + ry, rx, ry)
    c.fill(top, (196, 216, 246))
    c.stroke(top, 1.0, (34, 72, 140))


def tool_button(kind, state):
    w, h = 25, 24
    c = Canvas(w, h)
    for y in range(h):
        col = bar_colour(y + 3)
        for x in range(w):
            c.px[y * w + x] = [col[0], col[1], col[2], 1.0]
    face = sd_box(0.5, 0.5, w - 0.5, h - 0.5, 3.5)
    if state == 1:
        c.fill(face, lambda x, y: mix((255, 255, 255), (226, 236, 252), y / h))
        c.stroke(face, 1.0, SELECT)
    elif state == 2:
        c.fill(face, lambda x, y: mix((178, 202, 238), (212, 226, 248), y / h))
        c.stroke(face, 1.0, (88, 126, 198))
    d = 1.0 if state == 2 else 0.0
    cylinder(c, 4, 4, 12, 15, d, d)
    green, orange = (40, 150, 60), (226, 120, 24)
    if kind == "backup":
        # Arrow pointing down into the drum: the history goes into a backup.
        shaft = sd_segment(18.5 + d, 5 + d, 18.5 + d, 13 + d, 2.6)
        head = sd_polygon([(14.5 + d, 12 + d), (22.5 + d, 12 + d), (18.5 + d, 18 + d)])
        arrow = sd_union(shaft, head)
        c.fill(arrow, green)
        c.stroke(arrow, 0.8, (20, 96, 36))
    else:
        # An undo arrow over the drum: the history comes back from a backup.
        cx, cy, r = 18.0 + d, 11.0 + d, 3.8
        arc = sd_arc(cx, cy, r, 200, 30, 2.2)
        tip_x, tip_y = cx + r * math.cos(math.radians(200)), cy + r * math.sin(math.radians(200))
        head = sd_polygon([(tip_x - 2.9, tip_y - 1.2), (tip_x + 2.6, tip_y - 1.2),
                           (tip_x - 0.4, tip_y + 3.6)])
        arrow = sd_union(arc, head)
        c.fill(arrow, orange)
        c.stroke(arrow, 0.7, (150, 74, 10))
    return c


LOGIN_OK = {0: ((72, 132, 214), (30, 78, 158), (16, 46, 102)),
            1: ((22, 58, 124), (38, 88, 166), (10, 32, 80)),
            2: ((90, 154, 236), (40, 100, 188), (196, 222, 255)),
            3: ((120, 134, 158), (96, 108, 132), (80, 90, 110))}
LOGIN_CANCEL = {0: ((110, 126, 156), (68, 84, 114), (44, 56, 80)),
                1: ((52, 64, 88), (76, 92, 120), (32, 42, 62)),
                2: ((124, 142, 176), (78, 96, 130), (206, 220, 242)),
                3: ((120, 134, 158), (96, 108, 132), (80, 90, 110))}


def login_button(state, scheme):
    w, h = 74, 25
    c = Canvas(w, h)
    top, bottom, edge = scheme[state]
    face = sd_box(0.5, 0.5, w - 0.5, h - 0.5, 5.0)
    c.fill(face, lambda x, y: mix(top, bottom, y / h))
    if state != 1:
        c.fill(sd_box(2.5, 1.5, w - 2.5, h * 0.48, 4.0), (255, 255, 255), 0.14)
    c.stroke(face, 1.0, edge)
    return c


def page_button(kind, state):
    w = h = 16
    c = Canvas(w, h)
    face = sd_box(0.5, 0.5, w - 0.5, h - 0.5, 3.0)
    ink = GLYPH
    if state == 1:
        c.fill(face, lambda x, y: mix((255, 255, 255), (224, 235, 251), y / h))
        c.stroke(face, 1.0, SELECT)
        ink = (20, 60, 140)
    elif state == 2:
        c.fill(face, lambda x, y: mix((176, 200, 238), (210, 225, 248), y / h))
        c.stroke(face, 1.0, (88, 126, 198))
        ink = (16, 48, 116)
    elif state == 3:
        ink = (170, 178, 192)
    d = 0.5 if state == 2 else 0.0

    def tri(left, x0):
        if left:
            return sd_polygon([(x0 + 5 + d, 3.5 + d), (x0 + 5 + d, 12.5 + d), (x0 + d, 8 + d)])
        return sd_polygon([(x0 + d, 3.5 + d), (x0 + d, 12.5 + d), (x0 + 5 + d, 8 + d)])

    if kind == "first":
        c.fill(sd_box(3.5 + d, 3.5 + d, 5.5 + d, 12.5 + d), ink)
        c.fill(tri(True, 6.5), ink)
    elif kind == "prev":
        c.fill(tri(True, 5.0), ink)
    elif kind == "next":
        c.fill(tri(False, 6.0), ink)
    else:
        c.fill(tri(False, 4.5), ink)
        c.fill(sd_box(10.5 + d, 3.5 + d, 12.5 + d, 12.5 + d), ink)
    return c


# ---- icons ----------------------------------------------------------------------------------

class Scaled:
    """Draws a 16-unit design onto a canvas of any size."""

    def __init__(self, size):
        self.c = Canvas(size, size)
        self.s = size / 16.0

    def fill(self, sdf, color, alpha=1.0):
        s = self.s
        col = (lambda x, y: color(x / s, y / s)) if callable(color) else color
        self.c.fill(lambda x, y: sdf(x / s, y / s) * s, col, alpha)

    def stroke(self, sdf, width, color, alpha=1.0):
        s = self.s
        w = max(1.0, width * s)
        self.c.stroke(lambda x, y: sdf(x / s, y / s) * s, w, color, alpha)


def icon_person(g, dx=0.0, dy=0.0, shirt=((98, 156, 232), (40, 96, 186)), line=(28, 70, 150)):
    body = sd_intersect(sd_ellipse(8 + dx, 16.2 + dy, 6.0, 7.0), sd_box(0, 0, 16 + dx, 15.5 + dy))
    g.fill(body, lambda x, y: mix(shirt[0], shirt[1], clamp((y - 9 - dy) / 6)))
    g.stroke(body, 0.9, line)
    head = sd_circle(8 + dx, 5.2 + dy, 3.4)
    g.fill(head, lambda x, y: mix((255, 230, 196), (240, 190, 140), clamp((y - 2 - dy) / 6)))
    g.stroke(head, 0.9, (176, 120, 74))
    hair = sd_intersect(sd_circle(8 + dx, 5.0 + dy, 3.5), sd_box(0, 0, 16 + dx, 4.0 + dy))
    g.fill(hair, (92, 60, 36))


def draw_icon(kind, size):
    g = Scaled(size)
    if kind == "person":
        icon_person(g)
    elif kind == "group":
        icon_person(g, 3.2, -0.6, ((120, 200, 120), (44, 140, 60)), (24, 96, 40))
        icon_person(g, -2.2, 0.6)
    elif kind == "folder":
        back = sd_box(1, 3, 15, 14, 1.2)
        tab = sd_box(1, 2, 7, 5, 1.0)
        g.fill(sd_union(back, tab), (226, 170, 48))
        g.stroke(sd_union(back, tab), 0.9, (170, 116, 18))
        front = sd_polygon([(2.5, 6.0), (15.5, 6.0), (14.5, 14.0), (1.0, 14.0)])
        g.fill(front, lambda x, y: mix((255, 226, 120), (246, 188, 56), clamp((y - 6) / 8)))
        g.stroke(front, 0.9, (170, 116, 18))
    elif kind == "calendar":
        page = sd_box(1.5, 2.5, 14.5, 14.5, 1.5)
        g.fill(page, (255, 255, 255))
        band = sd_intersect(page, sd_box(0, 0, 16, 6))
        g.fill(band, (214, 64, 52))
        g.stroke(page, 0.9, (110, 120, 140))
        for x in (5, 11):
            g.fill(sd_segment(x, 1.2, x, 4.0, 1.4), (90, 96, 110))
        for row in range(2):
            for col in range(3):
                g.fill(sd_box(3.5 + col * 3.3, 7.6 + row * 3.2, 5.5 + col * 3.3, 9.4 + row * 3.2),
                       (100, 130, 190))
    elif kind == "department":
        bld = sd_box(2.5, 3.5, 10.5, 15)
        wing = sd_box(10.5, 7.5, 14.5, 15)
        g.fill(bld, lambda x, y: mix((170, 196, 232), (104, 140, 200), clamp((x - 2) / 8)))
        g.fill(wing, (140, 168, 214))
        g.stroke(sd_union(bld, wing), 0.9, (44, 78, 140))
        for row in range(4):
            for col in range(2):
                g.fill(sd_box(4.2 + col * 3.3, 5.0 + row * 2.4, 5.6 + col * 3.3, 6.2 + row * 2.4),
                       (255, 255, 220))
        g.fill(sd_box(11.6, 9.0, 13.4, 10.3), (255, 255, 220))
        g.fill(sd_box(11.6, 11.6, 13.4, 12.9), (255, 255, 220))
    elif kind == "search":
        lens = sd_circle(6.5, 6.5, 4.3)
        g.fill(lens, (220, 236, 255), 0.9)
        g.stroke(lens, 1.6, (60, 90, 140))
        g.fill(sd_segment(9.8, 9.8, 14.0, 14.0, 2.6), (120, 80, 40))
    elif kind == "phone":
        body = sd_box(4, 1, 12, 15, 1.6)
        g.fill(body, lambda x, y: mix((90, 100, 120), (40, 46, 60), clamp(y / 15)))
        g.fill(sd_box(5.2, 2.8, 10.8, 10.5, 0.5), (180, 220, 255))
        g.fill(sd_circle(8, 12.8, 1.0), (200, 206, 216))
        g.fill(sd_box(6.2, 4.4, 9.8, 5.4), (60, 110, 190))
        g.fill(sd_box(6.2, 6.4, 9.0, 7.4), (60, 110, 190))
    elif kind == "app":
        tile = sd_box(0.5, 0.5, 15.5, 15.5, 3.2)
        g.fill(tile, lambda x, y: mix((92, 152, 232), (28, 72, 150), clamp((x + y) / 30)))
        g.stroke(tile, 0.7, (18, 48, 104))
        bubble = sd_union(sd_box(2.6, 3.0, 13.4, 11.0, 2.6),
                          sd_polygon([(4.4, 10.0), (7.8, 10.0), (3.8, 13.6)]))
        g.fill(bubble, (255, 255, 255))
        clock = sd_circle(8.0, 7.0, 2.9)
        g.stroke(clock, 0.9, (36, 90, 176))
        g.fill(sd_segment(8.0, 7.0, 8.0, 5.0, 0.9), (36, 90, 176))
        g.fill(sd_segment(8.0, 7.0, 9.6, 7.8, 0.9), (36, 90, 176))
    return g.c


# ---- emotions (24 x 24) ---------------------------------------------------------------------

INK = (82, 46, 12)
FACE = ((255, 238, 130), (246, 184, 36), (196, 126, 16))


def face(c, cx=12.0, cy=12.0, r=10.4, colours=FACE):
    disk = sd_circle(cx, cy, r)
    c.fill(disk, lambda x, y: mix(colours[0], colours[1],
                                  clamp(math.hypot(x - cx + 3, y - cy + 4) / (r * 1.6))))
    c.stroke(disk, 1.0, colours[2])


def eyes(c, kind, cy=9.6, dx=3.6, cx=12.0, ink=INK):
    for side in (-1, 1):
        x = cx + side * dx
        if kind == "dot":
            c.fill(sd_ellipse(x, cy, 1.25, 1.9), ink)
        elif kind == "happy":
            c.fill(sd_arc(x, cy + 1.3, 2.0, 200, 340, 1.3), ink)
        elif kind == "closed":
            c.fill(sd_arc(x, cy - 0.6, 2.0, 20, 160, 1.3), ink)
        elif kind == "big":
            c.fill(sd_circle(x, cy, 2.5), (255, 255, 255))
            c.stroke(sd_circle(x, cy, 2.5), 0.8, ink)
            c.fill(sd_circle(x + 0.3, cy + 0.4, 1.2), ink)
        elif kind == "heart":
            c.fill(sd_heart(x, cy, 2.4), (226, 36, 60))
        elif kind == "x":
            c.fill(sd_segment(x - 1.4, cy - 1.4, x + 1.4, cy + 1.4, 1.1), ink)
            c.fill(sd_segment(x - 1.4, cy + 1.4, x + 1.4, cy - 1.4, 1.1), ink)
        elif kind == "spiral":
            c.stroke(sd_circle(x, cy, 2.0), 0.9, ink)
            c.fill(sd_circle(x, cy, 0.7), ink)
        elif kind == "wink":
            if side < 0:
                c.fill(sd_ellipse(x, cy, 1.25, 1.9), ink)
            else:
                c.fill(sd_arc(x, cy + 1.3, 2.0, 200, 340, 1.3), ink)
        elif kind == "tears":
            c.fill(sd_arc(x, cy - 0.6, 2.0, 20, 160, 1.3), ink)


def brows(c, kind, cy=6.0, ink=INK):
    if kind == "angry":
        c.fill(sd_segment(6.0, cy - 0.6, 10.2, cy + 1.2, 1.3), ink)
        c.fill(sd_segment(18.0, cy - 0.6, 13.8, cy + 1.2, 1.3), ink)
    elif kind == "worried":
        c.fill(sd_segment(6.2, cy + 1.0, 10.0, cy - 0.4, 1.1), ink)
        c.fill(sd_segment(17.8, cy + 1.0, 14.0, cy - 0.4, 1.1), ink)


def mouth(c, kind, cy=15.0, ink=INK):
    if kind == "smile":
        c.fill(sd_arc(12, cy - 3.0, 5.0, 30, 150, 1.4), ink)
    elif kind == "grin":
        m = sd_intersect(sd_circle(12, cy - 1.5, 5.2), sd_box(0, cy - 1.5, 24, 24))
        c.fill(m, (150, 30, 30))
        c.fill(sd_intersect(m, sd_box(0, cy - 1.5, 24, cy + 0.3)), (255, 255, 255))
        c.fill(sd_intersect(m, sd_circle(12, cy + 5.0, 2.6)), (240, 110, 120))
        c.stroke(m, 1.0, ink)
    elif kind == "frown":
        c.fill(sd_arc(12, cy + 4.0, 4.6, 210, 330, 1.4), ink)
    elif kind == "o":
        o = sd_ellipse(12, cy + 0.5, 2.2, 2.8)
        c.fill(o, (120, 30, 30))
        c.stroke(o, 1.0, ink)
    elif kind == "flat":
        c.fill(sd_segment(8.5, cy + 1.0, 15.5, cy + 1.0, 1.4), ink)
    elif kind == "tongue":
        c.fill(sd_arc(12, cy - 3.0, 5.0, 30, 150, 1.4), ink)
        t = sd_intersect(sd_ellipse(13.2, cy + 2.4, 2.3, 2.6), sd_box(0, cy + 1.6, 24, 24))
        c.fill(t, (236, 90, 110))
        c.stroke(t, 0.8, (160, 40, 60))
    elif kind == "wavy":
        c.fill(sd_polyline([(7.5, cy + 1.4), (9.3, cy + 0.2), (11.1, cy + 1.4), (12.9, cy + 0.2),
                            (14.7, cy + 1.4), (16.5, cy + 0.2)], 1.2), ink)
    elif kind == "smirk":
        c.fill(sd_arc(14.5, cy - 2.5, 4.0, 40, 140, 1.4), ink)
    elif kind == "kiss":
        c.fill(sd_arc(12.4, cy - 0.2, 1.4, 270, 90, 1.1), ink)
        c.fill(sd_arc(12.4, cy + 2.4, 1.4, 270, 90, 1.1), ink)
    elif kind == "small":
        c.fill(sd_arc(12, cy - 1.0, 2.6, 40, 140, 1.2), ink)


def blush(c, alpha=0.45):
    for x in (6.2, 17.8):
        c.fill(sd_ellipse(x, 13.2, 2.2, 1.3), (255, 110, 120), alpha)


def drop(c, x, y, s, colour=(80, 170, 250)):
    d = sd_union(sd_circle(x, y + s * 0.5, s * 0.62), sd_polygon([(x - s * 0.55, y + s * 0.3),
                                                                 (x + s * 0.55, y + s * 0.3),
                                                                 (x, y - s * 0.9)]))
    c.fill(d, colour)
    c.stroke(d, 0.7, (30, 100, 190))


def emotion(name):
    c = Canvas(24, 24)
    if name == "smile":
        face(c); eyes(c, "dot"); mouth(c, "smile")
    elif name == "grin":
        face(c); eyes(c, "happy"); mouth(c, "grin")
    elif name == "wink":
        face(c); eyes(c, "wink"); mouth(c, "smile")
    elif name == "tongue":
        face(c); eyes(c, "wink"); mouth(c, "tongue")
    elif name == "sad":
        face(c); brows(c, "worried"); eyes(c, "dot"); mouth(c, "frown")
    elif name == "cry":
        face(c); brows(c, "worried"); eyes(c, "tears"); mouth(c, "o", 15.5)
        for x in (8.4, 15.6):
            c.fill(sd_box(x - 0.9, 10.5, x + 0.9, 19.5, 0.9), (90, 180, 250), 0.9)
    elif name == "wow":
        face(c); eyes(c, "big"); mouth(c, "o", 15.2)
    elif name == "cool":
        face(c); mouth(c, "smirk")
        glasses = sd_union(sd_box(4.6, 7.4, 11.0, 11.8, 2.0), sd_box(13.0, 7.4, 19.4, 11.8, 2.0),
                           sd_segment(3.0, 8.2, 21.0, 8.2, 1.2))
        c.fill(glasses, (30, 30, 40))
        c.fill(sd_segment(6.0, 8.6, 8.0, 8.6, 0.9), (255, 255, 255), 0.6)
        c.fill(sd_segment(14.4, 8.6, 16.4, 8.6, 0.9), (255, 255, 255), 0.6)
    elif name == "love":
        face(c); eyes(c, "heart"); mouth(c, "smile")
    elif name == "angry":
        face(c, colours=((255, 170, 130), (232, 70, 40), (170, 36, 20)))
        brows(c, "angry"); eyes(c, "dot", 10.0); mouth(c, "frown", 15.5)
    elif name == "shy":
        face(c); eyes(c, "closed"); blush(c, 0.7); mouth(c, "small", 16.5)
    elif name == "sleep":
        face(c); eyes(c, "closed", 10.4); mouth(c, "o", 15.8)
        for x, y, s in ((17.0, 1.0, 3.0), (20.2, 0.2, 2.2)):
            c.fill(sd_polyline([(x, y), (x + s, y), (x, y + s), (x + s, y + s)], 0.9),
                   (60, 100, 200))
    elif name == "sweat":
        face(c); eyes(c, "happy"); mouth(c, "flat")
        drop(c, 19.0, 5.6, 2.6)
    elif name == "huh":
        face(c); brows(c, "worried"); eyes(c, "dot"); mouth(c, "wavy")
        c.fill(sd_arc(19.0, 4.2, 2.2, 180, 90, 1.3), (40, 90, 200))
        c.fill(sd_segment(19.0, 6.4, 19.0, 7.6, 1.3), (40, 90, 200))
        c.fill(sd_circle(19.0, 9.6, 0.8), (40, 90, 200))
    elif name == "meh":
        face(c); eyes(c, "dot"); mouth(c, "flat")
        c.fill(sd_segment(5.8, 6.6, 10.0, 6.6, 1.1), INK)
        c.fill(sd_segment(14.0, 6.6, 18.2, 6.6, 1.1), INK)
    elif name == "lol":
        face(c); eyes(c, "tears"); mouth(c, "grin")
        drop(c, 4.2, 9.2, 2.2)
        drop(c, 19.8, 9.2, 2.2)
    elif name == "kiss":
        face(c); eyes(c, "wink"); mouth(c, "kiss", 14.6)
        c.fill(sd_heart(19.2, 16.0, 2.6), (230, 40, 70))
    elif name == "sick":
        face(c, colours=((200, 240, 160), (120, 196, 80), (66, 130, 40)))
        eyes(c, "closed"); mouth(c, "wavy")
    elif name == "dizzy":
        face(c); eyes(c, "spiral"); mouth(c, "o", 15.5)
    elif name == "shh":
        face(c); eyes(c, "dot"); mouth(c, "flat")
        c.fill(sd_box(10.9, 11.5, 13.1, 21.0, 1.1), (250, 214, 170))
        c.stroke(sd_box(10.9, 11.5, 13.1, 21.0, 1.1), 0.8, (176, 120, 74))
    elif name == "proud":
        face(c); eyes(c, "closed", 9.8); mouth(c, "smirk"); blush(c, 0.35)
    elif name == "brr":
        face(c, colours=((210, 236, 255), (120, 180, 240), (50, 100, 180)))
        eyes(c, "dot", 9.6, ink=(20, 40, 90)); mouth(c, "wavy", 15.0, ink=(20, 40, 90))
        c.fill(sd_star(19.6, 4.4, 3.0, 1.2, 6), (255, 255, 255))
        c.stroke(sd_star(19.6, 4.4, 3.0, 1.2, 6), 0.6, (80, 140, 220))
    elif name == "angel":
        face(c, 12.0, 13.0, 9.8); eyes(c, "closed", 11.0); mouth(c, "smile", 16.0)
        halo = sd_ellipse(12.0, 2.6, 6.0, 1.7)
        c.stroke(halo, 1.4, (250, 200, 40))
    elif name == "devil":
        purple = ((220, 160, 250), (150, 70, 200), (90, 30, 130))
        for side in (-1, 1):
            horn = sd_polygon([(12 + side * 4.0, 5.0), (12 + side * 8.0, 4.6),
                               (12 + side * 8.6, 0.6)])
            c.fill(horn, (120, 40, 160))
        face(c, 12.0, 13.0, 9.8, purple)
        brows(c, "angry", 7.4, (40, 10, 60)); eyes(c, "dot", 11.0, ink=(40, 10, 60))
        mouth(c, "grin", 16.0, (40, 10, 60))
    elif name == "bye":
        face(c); eyes(c, "happy"); mouth(c, "smile")
        hand = sd_ellipse(20.0, 16.5, 2.6, 3.0)
        c.fill(hand, (255, 224, 180))
        c.stroke(hand, 0.8, (176, 120, 74))
        for k in range(3):
            c.fill(sd_arc(20.0, 16.5, 4.6 + k * 1.6, 290, 340, 0.8), (60, 100, 200))
    elif name == "ok":
        disk = sd_circle(12, 12, 10.0)
        c.fill(disk, lambda x, y: mix((120, 220, 120), (30, 150, 50), y / 24))
        c.stroke(disk, 1.0, (20, 110, 40))
        c.fill(sd_polyline([(7.0, 12.4), (10.6, 16.0), (17.4, 8.2)], 2.4), (255, 255, 255))
    elif name in ("heart", "broken"):
        h = sd_heart(12, 12.5, 9.5)
        c.fill(h, lambda x, y: mix((255, 110, 130), (210, 20, 50), y / 24))
        c.stroke(h, 1.0, (150, 10, 30))
        if name == "broken":
            crack = sd_polyline([(12.5, 4.0), (10.5, 9.0), (13.5, 12.0), (10.8, 16.0),
                                 (12.0, 21.5)], 1.4)
            c.fill(crack, (255, 255, 255))
    elif name == "rose":
        c.fill(sd_segment(12, 12, 12.5, 22.5, 1.6), (40, 140, 50))
        leaf = sd_ellipse(15.2, 17.6, 2.8, 1.3)
        c.fill(leaf, (60, 170, 70))
        head = sd_circle(12, 8.0, 6.0)
        c.fill(head, lambda x, y: mix((250, 80, 100), (190, 20, 40), y / 14))
        c.stroke(head, 0.9, (130, 10, 30))
        c.fill(sd_arc(12, 8.0, 3.2, 160, 20, 1.0), (140, 10, 30))
        c.fill(sd_arc(12, 8.6, 1.6, 200, 60, 0.9), (140, 10, 30))
    elif name == "coffee":
        cup = sd_box(4.0, 10.0, 16.5, 21.0, 2.5)
        handle = sd_circle(17.5, 14.5, 2.8)
        c.stroke(handle, 1.6, (120, 80, 50))
        c.fill(cup, lambda x, y: mix((255, 255, 255), (210, 210, 220), (x - 4) / 13))
        c.stroke(cup, 1.0, (120, 80, 50))
        c.fill(sd_box(5.0, 10.6, 15.5, 12.6, 0.8), (110, 64, 30))
        for x in (8.0, 12.0):
            c.fill(sd_polyline([(x, 8.2), (x - 1.0, 6.2), (x + 0.6, 4.4), (x - 0.4, 2.4)], 1.0),
                   (170, 170, 180))
    elif name == "cake":
        c.fill(sd_box(3.5, 14.0, 20.5, 21.5, 1.5), (250, 214, 160))
        c.stroke(sd_box(3.5, 14.0, 20.5, 21.5, 1.5), 0.9, (170, 110, 60))
        c.fill(sd_box(3.5, 14.0, 20.5, 16.2, 1.0), (250, 120, 150))
        c.fill(sd_box(11.0, 7.5, 13.0, 14.0), (120, 170, 240))
        c.fill(sd_ellipse(12.0, 5.6, 1.4, 2.2), (255, 170, 30))
    elif name == "sun":
        for k in range(8):
            a = math.radians(k * 45)
            c.fill(sd_segment(12 + 7.0 * math.cos(a), 12 + 7.0 * math.sin(a),
                              12 + 10.5 * math.cos(a), 12 + 10.5 * math.sin(a), 1.8),
                   (250, 170, 20))
        disk = sd_circle(12, 12, 5.6)
        c.fill(disk, lambda x, y: mix((255, 236, 120), (250, 180, 20), y / 24))
        c.stroke(disk, 0.9, (210, 130, 10))
    elif name == "moon":
        m = sd_subtract(sd_circle(11, 12, 9.0), sd_circle(15.5, 9.0, 7.5))
        c.fill(m, lambda x, y: mix((255, 246, 170), (240, 200, 60), y / 24))
        c.stroke(m, 0.9, (190, 140, 20))
    elif name == "star":
        s = sd_star(12, 12.6, 10.5, 4.4)
        c.fill(s, lambda x, y: mix((255, 240, 130), (250, 180, 20), y / 24))
        c.stroke(s, 1.0, (200, 130, 10))
    elif name == "gift":
        box = sd_box(3.5, 9.5, 20.5, 21.5, 1.2)
        c.fill(box, lambda x, y: mix((110, 170, 250), (40, 100, 200), y / 24))
        c.stroke(box, 0.9, (20, 60, 140))
        c.fill(sd_box(2.5, 7.5, 21.5, 11.0, 1.0), (70, 130, 230))
        c.fill(sd_box(10.8, 7.5, 13.2, 21.5), (240, 60, 70))
        c.fill(sd_box(2.5, 8.4, 21.5, 10.2), (240, 60, 70))
        for side in (-1, 1):
            c.stroke(sd_ellipse(12 + side * 2.8, 5.6, 2.8, 1.8), 1.3, (220, 40, 60))
    elif name == "picture":
        frame = sd_box(1.5, 3.5, 22.5, 20.5, 1.5)
        c.fill(frame, (255, 255, 255))
        inner = sd_box(3.5, 5.5, 20.5, 18.5)
        c.fill(inner, lambda x, y: mix((160, 210, 255), (210, 236, 255), (y - 5) / 13))
        c.fill(sd_intersect(sd_polygon([(3.5, 18.5), (9.5, 10.0), (14.0, 15.0), (16.5, 12.5),
                                        (20.5, 18.5)]), inner), (70, 160, 80))
        c.fill(sd_circle(16.5, 8.5, 1.8), (250, 190, 30))
        c.stroke(frame, 1.0, (100, 110, 130))
    else:
        raise ValueError(name)
    return c


# ---- login skin -----------------------------------------------------------------------------

def load_face(w=520, h=360):
    """The login window's picture: a caption band on top (the caption strip is copied from its
    point (2, 2)) and the body below (the client area is copied from its point (5, 25))."""
    c = Canvas(w, h)
    c.gradient_v((84, 138, 214), (38, 86, 164), 0, 30)
    c.hline(2, HILITE)
    c.gradient_v((58, 114, 196), (24, 62, 128), 30, h)
    # Soft blend where the client area's first rows meet the caption band.
    for y in range(28, 34):
        c.hline(y, (38, 86, 164), alpha=0.5 * (34 - y) / 6.0)
    for cx, cy, r, a in ((430, 80, 70, 0.07), (480, 190, 46, 0.06), (360, 300, 90, 0.05),
                         (70, 320, 60, 0.04), (250, 140, 30, 0.05)):
        c.fill(sd_circle(cx, cy, r), (255, 255, 255), a, box=(cx - r - 2, cy - r - 2,
                                                              cx + r + 2, cy + r + 2), soft=3.0)
    # The product mark in the top left of the client area.
    logo = draw_icon("app", 40)
    c.paste(logo, 22, 38)
    c.hline(87, (255, 255, 255), 20, w - 20, 0.22)
    return c


# ---- text files -----------------------------------------------------------------------------

def read_tsv(name, fields):
    rows = []
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != fields:
                raise SystemExit("%s: expected %d fields: %r" % (name, fields, line))
            rows.append(parts)
    return rows


def write_utf16(path, lines):
    """UTF-16LE with byte-order mark and CR LF line ends, the form both the profile functions and
    the emotion table read."""
    text = "\r\n".join(lines) + "\r\n"
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def check_codes(entries):
    """Every code must find its own entry, both when the views scan message text and when the
    table matches a code against its entries' code strings."""
    codes = [(i, code) for i, e in enumerate(entries) for code in e[1].split(" ")]
    if "/-ur" not in [code for _, code in codes]:
        raise SystemExit("emotions: the picture marker /-ur is missing")
    for i, a in codes:
        for j, b in codes:
            if (i, a) != (j, b) and a in b:
                raise SystemExit("emotions: code %r is part of code %r" % (a, b))
        if a != "/-ur" and a in "/-ur-/[0123456789-/]":
            raise SystemExit("emotions: code %r occurs inside a picture marker" % a)
    for i, e in enumerate(entries):
        if i > 56 and "/-ur" not in e[1].split(" "):
            raise SystemExit("emotions: entry %d is past the 57 emotion indexes" % i)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    out = ap.parse_args().out
    res = os.path.join(out, "res")
    files = os.path.join(out, "files")
    for d in (res, files, os.path.join(files, "emotion"), os.path.join(files, "vdkskin")):
        os.makedirs(d, exist_ok=True)

    def bmp(number, canvas, **kw):
        write_bmp(os.path.join(res, "%d.bmp" % number), canvas, **kw)

    # List headers, combo arrow, caption and border strips.
    bmp(117, gradient_bitmap(8, 22, (255, 255, 255), (221, 231, 247), last_row=BAR_LINE))
    bmp(127, combo_arrow())
    bmp(137, hstrip([caption_button(20, 18, s, "min") for s in range(3)]), matte=DEEP,
        key=MAGENTA)
    bmp(138, hstrip([caption_button(20, 18, s, g) for g in ("max", "restore") for s in range(3)]),
        matte=DEEP, key=MAGENTA)
    bmp(139, hstrip([caption_button(21, 18, s, "close", danger=True) for s in range(3)]),
        matte=DEEP, key=MAGENTA)
    bmp(140, gradient_bitmap(4, 28, MID, DEEP, first_row=HILITE))
    bmp(141, two_tone(4, 2, NAVY, MID, vertical=False))
    bmp(142, gradient_bitmap(8, 26, BAR_TOP, (214, 226, 246), last_row=(190, 206, 234)))
    bmp(143, two_tone(2, 4, NAVY, (60, 110, 186), vertical=True))
    bmp(144, two_tone(4, 2, (60, 110, 186), NAVY, vertical=False))
    # Search bar and page bar.
    bmp(146, hstrip([search_button(s) for s in range(3)]))
    bmp(147, gradient_bitmap(8, 30, BAR_TOP, BAR_BOTTOM, first_row=(255, 255, 255),
                             last_row=BAR_LINE))
    bmp(148, hstrip([tool_button("restore", s) for s in range(3)]))
    bmp(149, hstrip([tool_button("backup", s) for s in range(3)]))
    # Login window: buttons (normal, pushed, hover, disabled) and its skin strips.
    bmp(230, hstrip([login_button(s, LOGIN_OK) for s in range(4)]), matte=(44, 94, 172),
        key=MAGENTA)
    bmp(231, hstrip([login_button(s, LOGIN_CANCEL) for s in range(4)]), matte=(44, 94, 172),
        key=MAGENTA)
    bmp(232, two_tone(2, 4, NAVY, (60, 110, 186), vertical=True))
    bmp(233, two_tone(2, 4, (60, 110, 186), NAVY, vertical=True))
    bmp(234, two_tone(4, 2, NAVY, HILITE, vertical=False))
    bmp(235, two_tone(4, 2, (60, 110, 186), NAVY, vertical=False))
    bmp(236, gradient_bitmap(4, 28, MID, DEEP, first_row=HILITE))
    # Page bar buttons (normal, hover, pushed, disabled).
    for number, kind in ((238, "first"), (239, "prev"), (240, "next"), (241, "last")):
        bmp(number, hstrip([page_button(kind, s) for s in range(4)]), matte=bar_colour(11),
            key=MAGENTA)

    icons = {106: "app", 128: "app", 107: "group", 108: "folder", 110: "calendar",
             161: "department", 162: "search", 163: "phone", 242: "person"}
    for number, kind in icons.items():
        sizes = (16, 32, 48) if kind == "app" else (16, 32)
        write_ico(os.path.join(res, "%d.ico" % number), [draw_icon(kind, s) for s in sizes])

    write_bmp(os.path.join(files, "vdkskin", "LoadFace.bmp"), load_face())

    entries = read_tsv("emotions.tsv", 5)
    check_codes(entries)
    for e in entries:
        write_gif(os.path.join(files, "emotion", e[0]), emotion(e[0][:-4]))

    langs = read_tsv("languages.tsv", 4)
    ini = ["[language]", "type=" + langs[0][1]]
    for tag, section, resdllpath, _ in langs:
        ini.append("[%s]" % section)
        ini.append("resdllpath=" + resdllpath)
        # The language menu lists these in order; the key and its value are the same text, so
        # the menu reads right whether it shows key names or values.
        for _, _, _, shown in langs:
            ini.append("%s=%s" % (shown, shown))
    write_utf16(os.path.join(files, "language.ini"), ini)

    for k, (tag, section, resdllpath, _) in enumerate(langs):
        folder = os.path.join(files, *[p for p in resdllpath.split("\\") if p])
        os.makedirs(folder, exist_ok=True)
        lines = [str(len(entries))]
        for e in entries:
            lines += [e[2 + k], e[1], e[0]]
        write_utf16(os.path.join(folder, "emotions.ini"), lines)

    with open(os.path.join(out, "assets.stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
