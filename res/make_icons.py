#!/usr/bin/env python3
"""Draws the program's three icons (our own simple artwork) as 32-bit .ico files."""
import math, struct, sys

def ico(size, pixel):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixel(x + 0.5, y + 0.5, size)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    and_mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image

def rounded(x, y, s, radius):
    cx = min(max(x, radius), s - radius); cy = min(max(y, radius), s - radius)
    return math.hypot(x - cx, y - cy) <= radius

def near_segment(px, py, ax, ay, bx, by, w):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= w

def app(x, y, s):  # a teal tile with a white V and a quill stroke
    if not rounded(x, y, s, s * 0.18):
        return (0, 0, 0, 0)
    u, v = x / s, y / s
    if near_segment(u, v, 0.25, 0.25, 0.5, 0.78, 0.06) or near_segment(u, v, 0.75, 0.25, 0.5, 0.78, 0.06):
        return (255, 255, 255, 255)
    if near_segment(u, v, 0.62, 0.72, 0.86, 0.18, 0.025):
        return (255, 214, 90, 255)
    shade = int(40 * v)
    return (20 + shade, 130 + shade, 150 + shade, 255)

def help_icon(x, y, s):  # a blue disc with a white question mark
    u, v = x / s - 0.5, y / s - 0.5
    d = math.hypot(u, v)
    if d > 0.48:
        return (0, 0, 0, 0)
    ring = abs(math.hypot(u, v + 0.1) - 0.16) < 0.05 and (v < -0.05 or u > 0)
    stem = abs(u) < 0.05 and 0.0 < v < 0.16
    dot = math.hypot(u, v - 0.27) < 0.06
    if ring or stem or dot:
        return (255, 255, 255, 255)
    return (40, 110, 210, 255)

def cube(x, y, s):  # an isometric box, the shape of a 3-D modeller
    u, v = x / s - 0.5, y / s - 0.5
    top = abs(u) * 0.58 + abs(v + 0.2) * 1.0 < 0.24
    left = -0.42 < u < 0 and (v + 0.06 + u * 0.58 > 0) and (v - 0.4 - u * 0.58 < 0) and not top
    right = 0 <= u < 0.42 and (v + 0.06 - u * 0.58 > 0) and (v - 0.4 + u * 0.58 < 0) and not top
    if top:
        return (240, 90, 60, 255)
    if left:
        return (200, 60, 40, 255)
    if right:
        return (150, 40, 30, 255)
    return (0, 0, 0, 0)

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, size, fn in (("app.ico", 125, app), ("help.ico", 72, help_icon), ("sketchup.ico", 125, cube)):
        with open(f"{out}/{name}", "wb") as f:
            f.write(ico(size, fn))
