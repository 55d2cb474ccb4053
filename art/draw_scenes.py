"""Paper, background dot, finish mark, stage pictures, maker logo and the plain tiles."""
import math
import random

from draw_lib import (GROOVE, INK, WHITE, circle, document, fmt, g, path, polygon, rect, rounded_polygon_path,
                      rounded_rect_path, star_points)


def paper():
    """1024 x 1024 warm paper that tiles seamlessly: every noise layer has a whole number of periods
    across the tile and is stitched at its edges."""
    n = 1024

    def layer(fid, freq, octaves, seed, colour, strength, bias):
        return (f'<filter id="{fid}" filterUnits="userSpaceOnUse" x="0" y="0" width="{n}" height="{n}" '
                f'color-interpolation-filters="sRGB">'
                f'<feTurbulence type="fractalNoise" baseFrequency="{freq}" numOctaves="{octaves}" seed="{seed}" '
                f'stitchTiles="stitch"/>'
                f'<feColorMatrix type="matrix" values="0 0 0 0 {colour[0]}  0 0 0 0 {colour[1]}  0 0 0 0 {colour[2]}  '
                f'{strength} 0 0 0 {bias}"/></filter>\n')

    defs = (layer("mottle", 4 / n, 4, 7, (0.55, 0.42, 0.26), 0.30, -0.13) +
            layer("light", 6 / n, 3, 19, (1, 1, 1), 0.55, -0.20) +
            # Short fibres in every direction: stretched along one axis they read as brushed metal at
            # play zoom, where a texel is about a pixel.
            layer("fibres", f"{64 / n} {96 / n}", 2, 3, (0.5, 0.4, 0.28), 0.16, -0.07) +
            layer("grain", 256 / n, 1, 11, (0.35, 0.28, 0.2), 0.16, -0.06))
    body = (rect(0, 0, n, n, fill="#f6efe0") +
            rect(0, 0, n, n, fill="#000", filter="url(#mottle)") +
            rect(0, 0, n, n, fill="#000", filter="url(#light)") +
            rect(0, 0, n, n, fill="#000", filter="url(#fibres)") +
            rect(0, 0, n, n, fill="#000", filter="url(#grain)"))
    return document(n, n, body, defs)


def dot():
    # Drawn 64 times larger by the background: a disc of about 640 world units with a soft rim.
    return document(16, 16, circle(8, 8, 5.2))


def finish():
    size, c = 416, 208
    colours = ["#ff6b6b", "#ffa94d", "#ffd43b", "#8ce99a", "#3bc9db", "#4dabf7", "#9775fa", "#f783ac"]
    ring = ""
    segments = 24
    for i in range(segments):
        a0, a1 = math.radians(i * 360 / segments), math.radians((i + 1) * 360 / segments)
        ro, ri = 202, 180
        p = [(c + ro * math.cos(a0), c + ro * math.sin(a0)), (c + ro * math.cos(a1), c + ro * math.sin(a1)),
             (c + ri * math.cos(a1), c + ri * math.sin(a1)), (c + ri * math.cos(a0), c + ri * math.sin(a0))]
        ring += polygon(p, "#ffffff" if i % 2 else "#2e2a26")
    blades = ""
    for i, colour in enumerate(colours):
        a = math.radians(i * 45)
        tip = (c + 160 * math.cos(a), c + 160 * math.sin(a))
        side = (c + 112 * math.cos(a + math.radians(38)), c + 112 * math.sin(a + math.radians(38)))
        blades += path(rounded_polygon_path([(c, c), tip, side], 6), colour)
        # the folded half of each blade
        blades += polygon([(c, c), tip, (c + 96 * math.cos(a + math.radians(16)),
                                         c + 96 * math.sin(a + math.radians(16)))], "#000", opacity="0.13")
    disc = circle(c, c, 178, "#ffffff", opacity="0.32")
    hub = circle(c, c, 26, "#ffffff", stroke=INK, stroke_width="3") + circle(c, c, 9, INK)
    body = g(ring, filter="url(#drop)") + disc + g(blades, filter="url(#droplarge)") + g(hub, filter="url(#drop)")
    return document(size, size, body)


# --- stage pictures: layered paper-cut landscapes in white and greys, tinted by the stage colour -------

W, H = 416, 400
GROUND = 394  # the card's frame covers the picture below this line


def _layer(content, opacity):
    return g(content, opacity=fmt(opacity), filter="url(#drop)")


def _hill_path(base, amplitude, waves, phase, top=None):
    points = []
    for i in range(0, 105):
        x = -8 + i * (W + 16) / 104
        y = base - amplitude * (0.6 * math.sin(waves * math.pi * x / W + phase) +
                                0.4 * math.sin(2.3 * waves * math.pi * x / W + phase * 1.7))
        points.append((x, y))
    return "M-8,{g} ".format(g=GROUND) + " ".join(f"L{fmt(x)},{fmt(y)}" for x, y in points) + f" L{W + 8},{GROUND} Z"


def _pine(x, base, h, fill=WHITE):
    out = rect(x - h * 0.05, base - h * 0.18, h * 0.1, h * 0.2, fill=fill)
    for k in range(3):
        w = h * (0.5 - k * 0.11)
        top = base - h * (0.15 + k * 0.25)
        out += path(rounded_polygon_path([(x, top - h * 0.38), (x + w / 2, top), (x - w / 2, top)], 3), fill)
    return out


def _cloud(x, y, s, opacity=0.8):
    return g(circle(x, y, 14 * s) + circle(x + 16 * s, y - 8 * s, 17 * s) + circle(x + 34 * s, y, 13 * s) +
             rect(x, y - 2 * s, 34 * s, 15 * s, 7 * s), opacity=fmt(opacity))


def _flower(x, y, s=1.0):
    petals = "".join(circle(x + 5 * s * math.cos(math.radians(a)), y + 5 * s * math.sin(math.radians(a)), 3.6 * s)
                     for a in range(0, 360, 72))
    return (f'<path d="M{fmt(x)},{fmt(y)} L{fmt(x)},{fmt(y + 22 * s)}" stroke="#fff" stroke-width="{fmt(2.4 * s)}"/>'
            + petals + circle(x, y, 2.6 * s, GROOVE))


def meadow():
    sun = g(circle(52, 62, 22) + "".join(
        f'<path d="M{fmt(52 + 30 * math.cos(math.radians(a)))},{fmt(62 + 30 * math.sin(math.radians(a)))} '
        f'L{fmt(52 + 40 * math.cos(math.radians(a)))},{fmt(62 + 40 * math.sin(math.radians(a)))}" stroke="#fff" '
        f'stroke-width="5" stroke-linecap="round"/>' for a in range(0, 360, 45)), opacity="0.75")
    back = _layer(path(_hill_path(250, 26, 2, 0.6)), 0.45)
    mid = _layer(path(_hill_path(296, 22, 1.6, 2.2)) + _windmill(300, 262), 0.7)
    front = _layer(path(_hill_path(340, 16, 1.2, 4.0)) + "".join(_flower(x, y, s) for x, y, s in
                                                                 ((60, 318, 1.1), (96, 330, 0.9), (150, 326, 1.2),
                                                                  (250, 334, 1.0), (330, 328, 1.15), (372, 336, 0.9))),
                   1.0)
    return document(W, H, sun + _cloud(318, 66, 1.0, 0.6) + back + mid + front)


def _windmill(x, base):
    tower = path(rounded_polygon_path([(x - 12, base), (x - 6, base - 56), (x + 6, base - 56), (x + 12, base)], 2))
    blades = "".join(f'<path d="{rounded_rect_path(x - 4, base - 96, 8, 40, 3)}" fill="#fff" '
                     f'transform="rotate({a} {x} {base - 56})"/>' for a in (20, 110, 200, 290))
    return tower + blades + circle(x, base - 56, 5, GROOVE)


def forest():
    moon = (f'<mask id="moon"><rect width="{W}" height="{H}" fill="#fff"/>{circle(373, 53, 21, "#000")}</mask>'
            + g(circle(360, 62, 24), mask="url(#moon)", opacity="0.75"))
    back = _layer("".join(_pine(x, 300, h) for x, h in ((20, 120), (70, 150), (125, 110), (290, 130), (345, 160),
                                                        (400, 120))) + rect(-8, 290, W + 16, GROUND - 290), 0.42)
    mid = _layer("".join(_pine(x, 340, h) for x, h in ((0, 150), (48, 120), (230, 140), (270, 110), (380, 150)))
                 + rect(-8, 330, W + 16, GROUND - 330), 0.7)
    front = _layer(path(_hill_path(366, 8, 1.4, 1.0)) + _pine(110, 370, 170) + _pine(330, 372, 130) +
                   "".join(circle(x, 360, 9) for x in (160, 186, 250)), 1.0)
    stars = "".join(path(rounded_polygon_path(star_points(x, y, 6, 2.6), 1), opacity="0.7")
                    for x, y in ((24, 40), (300, 30), (392, 118), (40, 120)))
    return document(W, H, stars + moon + back + mid + front)


def _waves(base, amplitude, count, phase):
    points = []
    for i in range(0, 161):
        x = -8 + i * (W + 16) / 160
        y = base - amplitude * abs(math.sin(count * math.pi * x / W + phase))
        points.append((x, y))
    return f"M-8,{GROUND} " + " ".join(f"L{fmt(x)},{fmt(y)}" for x, y in points) + f" L{W + 8},{GROUND} Z"


def sea():
    gulls = "".join(f'<path d="M{x - 12},{y} q6,-8 12,0 q6,-8 12,0" fill="none" stroke="#fff" stroke-width="3.5" '
                    f'stroke-linecap="round" opacity="0.8"/>' for x, y in ((58, 62), (92, 44), (352, 70)))
    lighthouse = (path(rounded_polygon_path([(344, 290), (352, 190), (376, 190), (384, 290)], 2)) +
                  rect(348, 176, 32, 16, 3) + path("M346,176 L364,156 L382,176 Z") +
                  rect(350, 222, 28, 10, fill=GROOVE) + rect(352, 258, 26, 10, fill=GROOVE) +
                  rect(354, 180, 20, 9, fill=GROOVE))
    rocks = path("M300,300 C314,270 330,268 344,262 L390,262 C404,270 412,282 424,300 Z")
    back = _layer(path(_waves(300, 12, 5, 0.3)) + rocks + lighthouse, 0.55)
    boat = (path("M150,318 L250,318 L236,342 L164,342 Z") + path("M200,312 L200,222 L250,304 Z") +
            path("M194,312 L194,238 L152,306 Z") + f'<path d="M200,318 V214" stroke="#fff" stroke-width="4"/>')
    mid = _layer(path(_waves(340, 14, 4, 1.2)) + boat, 0.8)
    front = _layer(path(_waves(370, 16, 3, 2.0)), 1.0)
    sun = g(circle(46, 150, 26), opacity="0.45")
    return document(W, H, sun + gulls + back + mid + front)


def mountains():
    def peak(points, snow_depth):
        rock = path(rounded_polygon_path(points, 8))
        top = max(points, key=lambda p: -p[1])
        snow = path(rounded_polygon_path([top, (top[0] + snow_depth * 0.9, top[1] + snow_depth),
                                          (top[0] + snow_depth * 0.3, top[1] + snow_depth * 0.8),
                                          (top[0] - snow_depth * 0.2, top[1] + snow_depth * 1.1),
                                          (top[0] - snow_depth * 0.9, top[1] + snow_depth)], 3), GROOVE)
        return rock + snow
    back = _layer(peak([(-20, GROUND), (90, 170), (200, GROUND)], 40) + peak([(180, GROUND), (310, 150),
                                                                                (440, GROUND)], 44), 0.42)
    mid = _layer(peak([(40, GROUND), (160, 220), (280, GROUND)], 34) + peak([(250, GROUND), (356, 240),
                                                                               (460, GROUND)], 30), 0.72)
    front = _layer(path(_hill_path(352, 14, 1.2, 0.4)) + _pine(60, 350, 70) + _pine(88, 356, 54) + _pine(340, 352, 64),
                   1.0)
    clouds = _cloud(40, 150, 0.9, 0.55) + _cloud(290, 186, 1.1, 0.6)
    return document(W, H, back + clouds + mid + front)


def city():
    rng = random.Random(4)
    moon = g(circle(60, 64, 22), opacity="0.8")
    stars = "".join(path(rounded_polygon_path(star_points(x, y, 5, 2.2), 0.8), opacity="0.7")
                    for x, y in ((330, 40), (380, 90), (120, 30), (250, 140), (28, 140)))

    def skyline(base, heights, width, opacity, windows):
        out, x = "", -6
        for i, h in enumerate(heights):
            w = width + (i * 7) % 13
            top = base - h
            out += rect(x, top, w - 4, GROUND - top, 3)
            if i % 3 == 1:
                out += path(rounded_polygon_path([(x + 6, top), (x + (w - 4) / 2, top - 20), (x + w - 10, top)], 2))
            if windows:
                for wy in range(int(top) + 12, base - 6, 18):
                    for wx in range(int(x) + 8, int(x + w - 12), 12):
                        if rng.random() < 0.55:
                            out += rect(wx, wy, 6, 8, 1.5, fill="#000", opacity="0.28")
            x += w
        return out
    back = _layer(skyline(300, [90, 140, 110, 170, 100, 130, 150, 90, 120], 50, 0.42, False), 0.42)
    mid = _layer(skyline(340, [110, 80, 150, 100, 130, 90, 120, 70], 58, 0.7, True), 0.72)
    front = _layer(path(f"M-8,{GROUND} L-8,360 C100,350 300,350 424,360 L424,{GROUND} Z") +
                   "".join(rect(x, 320, 5, 40, 2) + circle(x + 2.5, 318, 8) for x in (70, 200, 330)), 1.0)
    return document(W, H, stars + moon + back + mid + front)


def splash():
    """The badge of the last stage: a drop of ink hanging over the card's right edge."""
    w, h = 150, 190
    blob = []
    rng = random.Random(9)
    for i in range(18):
        a = math.radians(i * 20)
        r = 46 + (12 if i % 2 == 0 else -2) + rng.uniform(-4, 4)
        blob.append((75 + r * math.cos(a), 80 + r * math.sin(a)))
    body = path(rounded_polygon_path(blob, 9))
    drips = (path("M62,120 C62,150 56,160 60,172 C64,182 76,180 76,168 C76,156 70,148 72,120 Z") +
             circle(112, 150, 7) + circle(28, 140, 5) + circle(122, 34, 6))
    star = path(rounded_polygon_path(star_points(75, 80, 28, 12), 3), "#000", opacity="0.16")
    return document(w, h, g(body + drips, filter="url(#drop)") + star)


# --- maker logo, error texture, solid tiles -----------------------------------------------------------

def logo():
    w, h = 640, 320
    cx = w / 2
    sky = circle(cx, 120, 74, "#ffe3a3")
    sun = circle(cx, 132, 34, "#ffb347")
    hills = (g(path(f"M{cx - 96},168 C{cx - 60},110 {cx - 20},120 {cx + 10},150 C{cx + 40},118 {cx + 80},112 "
                    f"{cx + 96},168 Z", "#7fcf9f"), filter="url(#drop)") +
             g(path(f"M{cx - 100},176 C{cx - 50},140 {cx + 20},150 {cx + 100},176 Z", "#3fa37a"), filter="url(#drop)"))
    clip = f'<clipPath id="emblem"><circle cx="{cx}" cy="120" r="74"/></clipPath>'
    emblem = g(g(sky + sun + hills, clip_path="url(#emblem)") + circle(cx, 120, 74, "none", stroke="#2e2a26",
                                                                        stroke_width="6"), filter="url(#drop)")
    word = (f'<text x="{cx}" y="270" font-family="Comfortaa" font-weight="bold" font-size="78" text-anchor="middle" '
            f'fill="#2e2a26" letter-spacing="3">lumvale</text>')
    return document(w, h, emblem + word, clip)


def file_not_found():
    n = 64
    body = ""
    for y in range(0, n, 16):
        for x in range(0, n, 16):
            body += rect(x, y, 16, 16, fill="#ff00ff" if (x + y) // 16 % 2 == 0 else "#1a1a1a")
    body += (f'<text x="32" y="46" font-family="Comfortaa" font-weight="bold" font-size="42" text-anchor="middle" '
             f'fill="#ffffff" stroke="#1a1a1a" stroke-width="2">?</text>')
    return document(n, n, body)


def everything():
    return {
        "Textures/Tileable/paper": paper(),
        "Textures/ProceduralBackground/dot": dot(),
        "Textures/Finish/colorfinish": finish(),
        "Textures/Debug/filenotfound": file_not_found(),
        # One unit of white: sprites scale it to the size they need.
        "Textures/Tileable/solid/white": document(1, 1, rect(0, 0, 1, 1)),
        # The drivable surface: a light grey wash over the paper, so walls and holes stay bright.
        "Textures/Tileable/solid/greytransparent": document(4, 4, rect(0, 0, 4, 4, fill="#3d362e", opacity="0.24")),
        # The line along every wall, over the surface: a soft pencil grey, opaque.
        "Textures/Tileable/solid/wallline": document(4, 4, rect(0, 0, 4, 4, fill="#6b6258")),
        "UserInterface/lumvale": logo(),
        "frames/stagecontent0": meadow(),
        "frames/stagecontent1": forest(),
        "frames/stagecontent2": sea(),
        "frames/stagecontent3": mountains(),
        "frames/stagecontent4": city(),
        "frames/stagecontentsplash": splash(),
    }
