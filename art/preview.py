#!/usr/bin/env python3
"""Contact sheet of rasterised art for looking at it as a player would: every PNG of a folder
tinted with a stage-like colour on warm paper. Usage: preview.py PNG_FOLDER OUT.png [r,g,b] [tint|raw]"""
import os
import struct
import subprocess
import sys
import zlib


def png_size(file):
    with open(file, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def main():
    folder, out = sys.argv[1], sys.argv[2]
    r, g, b = (int(v) / 255 for v in (sys.argv[3] if len(sys.argv) > 3 else "64,150,200").split(","))
    tint = (sys.argv[4] if len(sys.argv) > 4 else "tint") == "tint"
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(folder) for f in fs if f.endswith(".png"))
    x = y = row_h = 0
    width = 1600
    items = []
    for file in files:
        w, h = png_size(file)
        scale = min(1.0, 440 / max(w, h)) if max(w, h) > 440 else 1.0
        sw, sh = w * scale, h * scale
        if x + sw + 20 > width:
            x, y, row_h = 0, y + row_h + 36, 0
        items.append((file, x + 10, y + 10, sw, sh))
        x += sw + 24
        row_h = max(row_h, sh + 10)
    height = y + row_h + 50
    body = [f'<rect width="{width}" height="{height}" fill="#f3ead8"/>']
    filt = 'filter="url(#tint)"' if tint else ""
    for file, ix, iy, sw, sh in items:
        body.append(f'<image href="file://{os.path.abspath(file)}" x="{ix}" y="{iy}" width="{sw}" height="{sh}" '
                    f'{filt}/>')
        body.append(f'<text x="{ix}" y="{iy + sh + 14}" font-family="DejaVu Sans" font-size="10" fill="#555">'
                    f'{os.path.basename(file)}</text>')
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}"><defs>'
           f'<filter id="tint" color-interpolation-filters="sRGB"><feColorMatrix type="matrix" '
           f'values="{r} 0 0 0 0 0 {g} 0 0 0 0 0 {b} 0 0 0 0 0 1 0"/></filter></defs>{"".join(body)}</svg>')
    tmp = out + ".svg"
    with open(tmp, "w") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "--unlimited", tmp, "-o", out], check=True)
    os.remove(tmp)


if __name__ == "__main__":
    main()
