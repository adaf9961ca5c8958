#!/usr/bin/env python3
"""Small files that declare large pictures, for the hostile host run.

make_bombs.py DIR writes into DIR:
  tiny.png   2 x 2 PNG (scaled to a large target, its result is the bomb)
  flat.png   16384 x 16384 PNG of one colour (input of avifenc)
  webp.png   16383 x 16383 PNG of one colour (input of cwebp; WebP's largest)
  tiff.tif   16000 x 16000 RGB TIFF of one colour, deflate strips
"""
import struct
import sys
import zlib
from pathlib import Path


def png(path, w, h, rgb):
    row = b"\0" + bytes(rgb) * w
    z = zlib.compressobj(9)
    data = b"".join(z.compress(row) for _ in range(h)) + z.flush()

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def tiff(path, w, h, rgb, rows_per_strip=64):
    strip = zlib.compress(bytes(rgb) * w * rows_per_strip, 9)
    strips = (h + rows_per_strip - 1) // rows_per_strip
    last = zlib.compress(bytes(rgb) * w * (h - (strips - 1) * rows_per_strip), 9)
    data = [strip] * (strips - 1) + [last]
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    offsets = []
    for d in data:
        offsets.append(len(out))
        out += d
    def array(fmt, values):
        pos = len(out)
        out.extend(struct.pack("<%d%s" % (len(values), fmt), *values))
        return pos
    bps = array("H", [8, 8, 8])
    offs = array("I", offsets)
    counts = array("I", [len(d) for d in data])
    entries = [
        (256, 4, 1, w), (257, 4, 1, h), (258, 3, 3, bps), (259, 3, 1, 8), (262, 3, 1, 2),
        (273, 4, len(offsets), offs), (277, 3, 1, 3), (278, 4, 1, rows_per_strip),
        (279, 4, len(offsets), counts), (284, 3, 1, 1),
    ]
    if len(out) % 2:
        out += b"\0"
    ifd = len(out)
    out += struct.pack("<H", len(entries))
    for tag, typ, n, value in entries:
        if typ == 3 and n == 1:
            out += struct.pack("<HHIHH", tag, typ, n, value, 0)
        else:
            out += struct.pack("<HHII", tag, typ, n, value)
    out += struct.pack("<I", 0)
    out[4:8] = struct.pack("<I", ifd)
    path.write_bytes(bytes(out))


def main():
    d = Path(sys.argv[1])
    d.mkdir(parents=True, exist_ok=True)
    png(d / "tiny.png", 2, 2, (200, 40, 40))
    png(d / "flat.png", 16384, 16384, (90, 140, 200))
    png(d / "webp.png", 16383, 16383, (90, 140, 200))
    tiff(d / "tiff.tif", 16000, 16000, (90, 140, 200))


if __name__ == "__main__":
    main()
