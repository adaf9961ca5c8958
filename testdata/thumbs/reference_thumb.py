#!/usr/bin/env python3
"""A second, independent implementation of the scaling job's arithmetic, used
to check the expected thumbs in this folder.

    reference_thumb.py DECODED.bmp OUT.bmp [--size WxH] [--no-stretch]

DECODED.bmp holds the decoded picture as a 24-bit BMP (for a BMP sample, the
sample itself). The script applies automatic levels, border removal, the
halving passes and the bilinear pass and the final levels, exactly as
docs/scaling.md describes them, and writes the result as the job's BMP file.
Python floats are IEEE doubles and are never fused; round() rounds ties to
even. Standard library only; slow, written to be read.
"""
import struct
import sys
from fractions import Fraction


def read_bmp(path):
    d = open(path, 'rb').read()
    off = struct.unpack_from('<I', d, 10)[0]
    w, h = struct.unpack_from('<ii', d, 18)
    assert struct.unpack_from('<H', d, 28)[0] == 24, 'only 24-bit BMP files'
    row = (w * 3 + 3) & ~3
    bottom_up = h > 0
    h = abs(h)
    px = []
    for y in range(h):
        sy = h - 1 - y if bottom_up else y
        r = d[off + sy * row: off + sy * row + w * 3]
        px.append([list(r[x * 3: x * 3 + 3]) for x in range(w)])
    return px


def write_bmp(path, px):
    h = len(px)
    w = len(px[0]) if h else 0
    row = (w * 3 + 3) & ~3
    image = row * h
    head = b'BM' + struct.pack('<IHHI', 54 + image, 0, 0, 54)
    head += struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, image, 0, 0, 0, 0)
    body = b''
    for y in range(h - 1, -1, -1):
        line = bytes(v for p in px[y] for v in p)
        body += line + b'\0' * (row - len(line))
    open(path, 'wb').write(head + body)


def auto_level(px):
    hist = [[0] * 256 for _ in range(3)]
    for r in px:
        for p in r:
            for c in range(3):
                hist[c][p[c]] += 1
    maps = []
    for c in range(3):
        low, high = 0, 255
        s = sum(hist[c])
        if s:
            below = above = 0
            low_set = high_set = False
            for k in range(256):
                below += hist[c][k]
                above += hist[c][255 - k]
                if not low_set and below / s >= 0.01:
                    low, low_set = k, True
                if not high_set and above / s >= 0.01:
                    high, high_set = 255 - k, True
                if low_set and high_set:
                    break
        scale = 256.0 / (high - low + 1)
        maps.append([min(255, max(0, round((v - low) * scale))) for v in range(256)])
    return [[[maps[c][p[c]] for c in range(3)] for p in r] for r in px]


def superfluous(line, auto):
    t = 22 if auto else 21
    n = len(line)
    avg = [min(255 - t, max(t, round(sum(p[c] for p in line) / n))) for c in range(3)]
    return all(abs(p[c] - avg[c]) <= t for p in line for c in range(3))


def remove_borders(px, auto):
    last = False
    while True:
        h, w = len(px), len(px[0])
        top = bottom = left = right = 0
        while top < h // 3 + 1 and superfluous(px[top], auto):
            top += 1
        while bottom < h // 3 + 1 and superfluous(px[h - 1 - bottom], auto):
            bottom += 1
        col = lambda x: [px[y][x] for y in range(h)]
        while left < w // 3 + 1 and superfluous(col(left), auto):
            left += 1
        while right < w // 3 + 1 and superfluous(col(w - 1 - right), auto):
            right += 1
        if top + bottom + left + right == 0:
            return px

        def four(size, a, b):
            nonlocal last
            if size - a - b >= 4:
                return a, b
            a, b = a - 2, b - 2
            if a < 0:
                b, a = b + a, 0
            if b < 0:
                a, b = a + b, 0
            last = True
            return max(a, 0), b

        left, right = four(w, left, right)
        top, bottom = four(h, top, bottom)
        if (left, right, top, bottom) == (0, 0, 0, 0):
            return px
        px = [r[left: w - right] for r in px[top: h - bottom]]
        if last:
            return px


def best_fit(w, h, mx, my, stretch):
    if stretch:
        return mx, my
    H = round(Fraction(mx) / w * h)
    if my < H:
        return round(w * (Fraction(my) / h)), my
    return mx, H


def positions(s, d, i):
    if s < d:
        e = (s - 1.0) / (d - 1.0) * i
    else:
        f = s / d
        e = i * f + (f - 1.0) / 2.0
    frac = e - int(e)
    return round(e - 0.49999), round(e + 0.49999), 1.0 - frac, frac


def scale_pass(px, W, H):
    h, w = len(px), len(px[0])
    cols = [positions(w, W, x) for x in range(W)]
    out = []
    for y in range(H):
        rl, ru, wrl, wru = positions(h, H, y)
        row = []
        for x in range(W):
            cl, cu, wcl, wcu = cols[x]
            p = []
            for c in range(3):
                s = 0.0
                for (ri, wr, ci, wc) in ((rl, wrl, cl, wcl), (rl, wrl, cu, wcu), (ru, wru, cl, wcl), (ru, wru, cu, wcu)):
                    if wc * wr > 0:
                        s += (wc * wr) * px[ri][ci][c]
                p.append(min(255, max(0, round(s))))
            row.append(p)
        out.append(row)
    return out


def thumb(px, mx, my, stretch=True, borders=True, auto=True):
    if len(px) <= 32 and len(px[0]) <= 32:
        borders = False
    if auto:
        px = auto_level(px)
    if borders:
        px = remove_borders(px, auto)
    W, H = best_fit(len(px[0]), len(px), mx, my, stretch)
    halved = False
    while W / len(px[0]) < 0.5 or H / len(px) < 0.5:
        w, h = len(px[0]), len(px)
        px = scale_pass(px, (w + 1) // 2 if W / w < 0.5 else W, (h + 1) // 2 if H / h < 0.5 else H)
        halved = True
        if borders:
            px = remove_borders(px, auto)
            W, H = best_fit(len(px[0]), len(px), mx, my, stretch)
    if not (halved and len(px[0]) == W and len(px) == H):
        px = scale_pass(px, W, H)
    if auto:
        px = auto_level(px)
    return px


def main():
    args = sys.argv[1:]
    size, stretch = (24, 24), True
    if '--no-stretch' in args:
        args.remove('--no-stretch')
        stretch = False
    if '--size' in args:
        i = args.index('--size')
        size = tuple(int(v) for v in args[i + 1].split('x'))
        del args[i: i + 2]
    write_bmp(args[1], thumb(read_bmp(args[0]), size[0], size[1], stretch))


if __name__ == '__main__':
    main()
