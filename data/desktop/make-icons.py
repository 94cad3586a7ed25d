#!/usr/bin/python3
"""Draws Quillon's application icon: a quill over a page on a rounded blue
square. Writes the SVG and the PNG sizes of the hicolor theme from the same
shapes (Python standard library only; the PNGs are supersampled).

    make-icons.py OUT_DIR
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
APP_ID = "org.quillon.Quillon"

# Shapes on a 256 x 256 canvas, drawn in order: (kind, colour, geometry).
BACKGROUND = ("rrect", (0x1F, 0x4E, 0x8C), (16, 16, 240, 240, 44))
PAGE = ("poly", (0xF4, 0xF1, 0xE8), [(70, 52), (170, 52), (196, 78), (196, 206), (70, 206)])
FOLD = ("poly", (0xC9, 0xC3, 0xB1), [(170, 52), (196, 78), (170, 78)])
LINES = [("poly", (0x9A, 0xA9, 0xBF), [(88, y), (150, y), (150, y + 8), (88, y + 8)]) for y in (96, 120, 144)]
FEATHER = ("poly", (0xF2, 0xA5, 0x3A), [(214, 30), (232, 44), (150, 170), (128, 186), (136, 158)])
VANE = ("poly", (0xD9, 0x7B, 0x1E), [(214, 30), (150, 170), (136, 158)])
NIB = ("poly", (0x2B, 0x2B, 0x2B), [(128, 186), (136, 158), (150, 170)])
SHAPES = [BACKGROUND, PAGE, FOLD] + LINES + [FEATHER, VANE, NIB]


def hex_colour(c):
    return "#%02X%02X%02X" % c


def svg():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           "  <title>Quillon</title>"]
    for kind, colour, geo in SHAPES:
        if kind == "rrect":
            x0, y0, x1, y1, r = geo
            out.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="%s"/>'
                       % (x0, y0, x1 - x0, y1 - y0, r, hex_colour(colour)))
        else:
            points = " ".join("%d,%d" % p for p in geo)
            out.append('  <polygon points="%s" fill="%s"/>' % (points, hex_colour(colour)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def inside(kind, geo, x, y):
    if kind == "rrect":
        x0, y0, x1, y1, r = geo
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    hit = False
    n = len(geo)
    for i in range(n):
        (ax, ay), (bx, by) = geo[i], geo[(i + 1) % n]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def png(size):
    samples = 4 if size <= 64 else 2
    scale = 256.0 / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    colour = None
                    for kind, c, geo in SHAPES:
                        if inside(kind, geo, x, y):
                            colour = c
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 255
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes([int(round(acc[0] / (acc[3] / 255))), int(round(acc[1] / (acc[3] / 255))),
                              int(round(acc[2] / (acc[3] / 255))), int(round(alpha))])
            else:
                row += bytes(4)
        rows.append(b"\x00" + bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, APP_ID + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg())
    for size in SIZES:
        with open(os.path.join(out, "%s-%d.png" % (APP_ID, size)), "wb") as f:
            f.write(png(size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
