#!/usr/bin/env python3
"""Draws the program icons as PNG files: kespcad's (a traced L on the scan's grid under the camera's
reticle) and the scan plug-in's (the reticle over the grid of camera places).

    python3 tools/make-icons.py        # rewrites shell/resources/appicon/ and scanplugin/resources/appicon/

Plain Python (zlib only): each pixel is the average of 4 x 4 samples of the shapes below, in a unit
square with y pointing down.
"""
import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def rounded_square(x, y, radius=0.18):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and 0 <= x <= 1 and 0 <= y <= 1


def near_segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2


def ring(x, y, cx, cy, r, width):
    return abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def grid(x, y, step, width, lo=0.14, hi=0.86):
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    return any(abs((v - lo) % step) <= width / 2 or abs((v - lo) % step - step) <= width / 2 for v in (x, y))


def reticle(x, y):
    return (ring(x, y, 0.62, 0.38, 0.2, 0.05)
            or near_segment(x, y, 0.62, 0.1, 0.62, 0.28, 0.04) or near_segment(x, y, 0.62, 0.48, 0.62, 0.66, 0.04)
            or near_segment(x, y, 0.34, 0.38, 0.52, 0.38, 0.04) or near_segment(x, y, 0.72, 0.38, 0.9, 0.38, 0.04))


def kespcad(x, y):
    if not rounded_square(x, y):
        return None
    if near_segment(x, y, 0.26, 0.2, 0.26, 0.78, 0.11) or near_segment(x, y, 0.26, 0.78, 0.78, 0.78, 0.11):
        return (255, 153, 0, 255)      # the traced L
    if reticle(x, y):
        return (255, 255, 255, 255)
    if grid(x, y, 0.18, 0.012):
        return (70, 110, 160, 255)
    return (24, 52, 96, 255)


def kesptools(x, y):
    if not rounded_square(x, y):
        return None
    if reticle(x, y):
        return (255, 255, 255, 255)
    cell = (x - 0.12) / 0.26, (y - 0.12) / 0.26
    if 0 <= cell[0] < 3 and 0 <= cell[1] < 3:
        fx, fy = cell[0] % 1, cell[1] % 1
        if 0.08 < fx < 0.92 and 0.08 < fy < 0.92:
            return (46, 160, 90, 255) if (int(cell[0]) + int(cell[1])) % 2 == 0 else (34, 120, 70, 255)
    return (20, 70, 45, 255)


def render(shape, size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    colour = shape((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if colour:
                        for i in range(3):
                            acc[i] += colour[i] * colour[3]
                        acc[3] += colour[3]
            alpha = acc[3] / (samples * samples)
            if acc[3]:
                row += bytes(round(acc[i] / acc[3]) for i in range(3)) + bytes([round(alpha)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def main():
    for name, shape, folder in (("kespcad", kespcad, "shell/resources/appicon"),
                                ("kesptools", kesptools, "scanplugin/resources/appicon")):
        os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
        for size in SIZES:
            with open(os.path.join(ROOT, folder, f"{name}-{size}.png"), "wb") as out:
                out.write(png(size, render(shape, size)))


if __name__ == "__main__":
    main()
