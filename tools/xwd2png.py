#!/usr/bin/env python3
# Converts an X window dump (xwd, ZPixmap, TrueColor) to a PNG, or with --at X,Y prints the
# colour of one pixel as rrggbb. Reads the header by the XWDFileHeader layout of X11/XWDFile.h:
# 25 big-endian 32-bit fields, then the window name, then ncolors XColor entries of 12 bytes.
#   xwd2png.py in.xwd out.png        xwd2png.py in.xwd --at 640,719
import struct, zlib, sys
d = open(sys.argv[1], 'rb').read()
(hs, ver, fmt, depth, w, hgt, xoff, byte_order, bunit, bbo, bpad, bpp, bpl, vclass,
 rm, gm, bm, bprgb, cmap_entries, ncolors) = struct.unpack('>20I', d[:80])
px = d[hs + ncolors * 12:]
order = 'little' if byte_order == 0 else 'big'
step = bpp // 8
def shift(m):
    s = 0
    while m and not (m >> s) & 1: s += 1
    return s
rs, gs, bs = shift(rm), shift(gm), shift(bm)
def pixel(x, y):
    o = y * bpl + x * step
    v = int.from_bytes(px[o:o + step], order)
    return ((v & rm) >> rs) & 255, ((v & gm) >> gs) & 255, ((v & bm) >> bs) & 255
if len(sys.argv) == 4 and sys.argv[2] == '--at':
    x, y = (int(n) for n in sys.argv[3].split(','))
    print('%02x%02x%02x' % pixel(x, y))
    sys.exit(0)
rows = []
for y in range(hgt):
    r = px[y * bpl:y * bpl + w * step]
    out = bytearray()
    for x in range(w):
        v = int.from_bytes(r[x * step:x * step + step], order)
        out += bytes((((v & rm) >> rs) & 255, ((v & gm) >> gs) & 255, ((v & bm) >> bs) & 255))
    rows.append(b'\0' + bytes(out))
def chunk(t, b): return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b) & 0xffffffff)
open(sys.argv[2], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, hgt, 8, 2, 0, 0, 0)) +
                               chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b''))
