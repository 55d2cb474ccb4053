"""Interface art: round buttons, icons, panel frames, stars, service badges, in-level overlays."""
import math

import glyphs
from draw_lib import (FOLD, GROOVE, WHITE, circle, document, fmt, g, mask, path, polygon, polyline_d, rect,
                      rounded_polygon_path, rounded_rect_path, star_points)

# --- round buttons ---------------------------------------------------------------------------------

def disc_button(name, width, height, diameter, glyph, cx=None, cy=None, glyph_scale=1.0):
    """A white paper disc with the glyph cut out of it (the game tints the disc)."""
    cx = width / 2 if cx is None else cx
    cy = height / 2 - 1.5 if cy is None else cy
    r = diameter / 2
    s = diameter / 100 * 0.9 * glyph_scale
    mid = f"m-{name}"
    defs = mask(mid, width, height,
                circle(cx, cy, r, "#fff"),
                f'<g transform="translate({fmt(cx)} {fmt(cy)}) scale({fmt(s)})">{glyph("#000")}</g>')
    body = g(g(circle(cx, cy, r) +
               circle(cx, cy, r * 0.87, "none", stroke=GROOVE, stroke_width=fmt(max(1.5, r * 0.045))),
               mask=f"url(#{mid})"), filter="url(#drop)")
    return document(width, height, body, defs)


BUTTONS = {
    # frame name: (width, height, disc diameter, glyph, extra keyword arguments).
    # Tab buttons are 130 high: the tabs place them at h/2 - 15, which centres them on the strip.
    "playbutton-big": (280, 280, 248, glyphs.play, {"glyph_scale": 1.05}),
    "restartlevelbutton": (116, 116, 104, glyphs.restart, {}),
    "levelselectbutton": (132, 132, 104, glyphs.levels, {}),
    "nextlevelbutton": (120, 130, 104, glyphs.arrow_right, {}),
    "userbutton": (120, 130, 104, glyphs.user, {}),
    "settingsbutton": (120, 130, 104, lambda c: glyphs.gear(c, "#fff"), {}),
    "creditsbutton": (120, 120, 104, lambda c: glyphs.heart(c, 0.9), {}),
    "optionsbutton": (120, 120, 104, glyphs.sliders, {}),
    "closeappbutton": (120, 120, 104, glyphs.power, {}),
    "stopwatchbutton": (110, 130, 96, lambda c: glyphs.stopwatch(c, "#fff"), {}),
    "helpbutton": (96, 120, 92, glyphs.question, {}),
    "closewebviewbutton": (120, 130, 104, glyphs.cross, {}),
    "refreshbutton": (120, 120, 104, glyphs.refresh, {}),
}


def buttons():
    out = {}
    for name, (w, h, d, glyph, extra) in BUTTONS.items():
        out[f"frames/{name}"] = disc_button(name, w, h, d, glyph, **extra)
    out["Textures/../UserInterface/others/pausebutton"] = disc_button("pause", 100, 100, 86, glyphs.pause)
    return out


# --- loose icons -----------------------------------------------------------------------------------

def icon(width, height, content, filt="drop"):
    return document(width, height, g(content, filter=f"url(#{filt})"))


def back_arrow():
    return icon(84, 84, f'<g transform="translate(42 40) scale(1.05)">{glyphs.arrow_left(WHITE)}</g>')


def shop_bag():
    w = h = 100
    mid = "m-shop"
    body = (path(rounded_polygon_path([(20, 36), (80, 36), (86, 88), (14, 88)], 8)) +
            f'<path d="M34,40 V30 C34,14 66,14 66,30 V40" fill="none" stroke="#fff" stroke-width="7" '
            f'stroke-linecap="round"/>')
    cut = (f'<g transform="translate(50 63) scale(0.55)">{glyphs.star("#000")}</g>'
           + circle(34, 44, 3.5, "#000") + circle(66, 44, 3.5, "#000"))
    defs = mask(mid, w, h, rect(0, 0, w, h, fill="#fff"), cut)
    return document(w, h, g(g(body, mask=f"url(#{mid})"), filter="url(#drop)"), defs)


def stopwatch_icon():
    w, h = 110, 120
    mid = "m-watch"
    # The face is cut out as a ring so the hands stay white.
    body = (f'<g transform="translate(55 62) scale(1.55)">'
            f'<circle cx="0" cy="5" r="24" fill="#fff"/>'
            f'<path d="{rounded_rect_path(-7, -31, 14, 9, 3)}" fill="#fff"/>'
            f'<path d="M0,-26 V-20" stroke="#fff" stroke-width="6"/>'
            f'<path d="{rounded_rect_path(16, -22, 8, 8, 2)}" fill="#fff" transform="rotate(45 20 -18)"/></g>')
    face = (f'<g transform="translate(55 62) scale(1.55)"><circle cx="0" cy="5" r="18" fill="#000"/>'
            f'</g>')
    hands = (f'<g transform="translate(55 62) scale(1.55)">'
             f'<path d="M0,5 L0,-7 M0,5 L8,9" stroke="#fff" stroke-width="4.2" stroke-linecap="round"/>'
             f'<circle cx="0" cy="5" r="3.4" fill="#fff"/></g>')
    defs = mask(mid, w, h, rect(0, 0, w, h, fill="#fff"), face)
    return document(w, h, g(g(body, mask=f"url(#{mid})") + hands, filter="url(#drop)"), defs)


def loading_icon():
    w = h = 96
    dots = ""
    for i in range(10):
        a = math.radians(-90 + i * 36)
        r = 4.2 + i * 0.75
        dots += circle(48 + 33 * math.cos(a), 48 + 33 * math.sin(a), r, opacity=fmt(0.35 + 0.065 * i))
    return document(w, h, g(dots, filter="url(#dropsmall)"))


def _star_shape(cx, cy, r_out, r_in, fill, fold):
    points = star_points(cx, cy, r_out, r_in)
    d = rounded_polygon_path(points, r_out * 0.09)
    out = path(d, fill)
    # A paper fold: the right half of every arm is a shade darker.
    if fold:
        for i in range(0, 10, 2):
            tip = points[i]
            inner_right = points[(i + 1) % 10]
            out += polygon([(cx, cy), tip, inner_right], fold, opacity="0.9")
        out = g(out, clip_path="url(#starclip)")
    return out, d


def star_frame(size, fill, fold, highlight, outline_only=False, shadow="drop"):
    cx, cy = size / 2, size / 2 - 1
    r_out, r_in = size * 0.43, size * 0.2
    content, d = _star_shape(cx, cy, r_out, r_in, fill, fold)
    defs = f'<clipPath id="starclip"><path d="{d}"/></clipPath>'
    if outline_only:
        body = (path(d, "#fff", opacity="0.22") +
                path(d, "none", stroke="#fff", stroke_width=fmt(size * 0.055), stroke_linejoin="round"))
        return document(size, size, g(body, filter=f"url(#{shadow})"), defs)
    if highlight:
        content += path(rounded_polygon_path(star_points(cx - size * 0.02, cy - size * 0.03, r_out * 0.42,
                                                         r_in * 0.42), 2), highlight, opacity="0.7")
    return document(size, size, g(content, filter=f"url(#{shadow})") if shadow else content, defs)


def stars():
    return {
        "frames/starfull": star_frame(96, "#ffcc33", "#f2a922", "#fff3c4"),
        "frames/starlight": document(96, 96, path(rounded_polygon_path(
            star_points(48, 47, 41, 19), 3.5), "#000", opacity="0.13") + path(rounded_polygon_path(
                star_points(48, 47, 41, 19), 3.5), "none", stroke="#ffffff", stroke_width="3",
            stroke_linejoin="round", opacity="0.75")),
        "frames/starwhite": star_frame(120, "#ffffff", FOLD, None),
        "frames/starwhiteblank": star_frame(120, "#ffffff", None, None, outline_only=True, shadow="dropsmall"),
    }


def help_arrow(kind):
    """Hand-cut curved arrows of the help overlay, pointing at the pause button, boost bar and clock."""
    w, h = 150, 120
    if kind == "upperleft":      # from lower right, curving up to the upper left
        curve = [(128, 104), (110, 60), (70, 30), (30, 22)]
        tip, back = (14, 20), (34, 8)
    elif kind == "upperright":
        curve = [(22, 104), (40, 60), (80, 30), (120, 22)]
        tip, back = (136, 20), (116, 8)
    else:  # lowerleft: from upper right, curving down to the left
        curve = [(136, 18), (100, 30), (60, 60), (30, 92)]
        tip, back = (18, 106), (24, 84)
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = curve
    d = f"M{x0},{y0} C{x1},{y1} {x2},{y2} {x3},{y3}"
    # Arrow head: a rounded triangle around the tip, aligned with the last segment.
    dx, dy = tip[0] - x3, tip[1] - y3
    l = math.hypot(dx, dy) or 1
    ux, uy = dx / l, dy / l
    nx, ny = -uy, ux
    base = (x3 - ux * 6, y3 - uy * 6)
    head = [(tip[0] + ux * 8, tip[1] + uy * 8), (base[0] + nx * 16, base[1] + ny * 16),
            (base[0] - nx * 16, base[1] - ny * 16)]
    body = (f'<path d="{d}" fill="none" stroke="#fff" stroke-width="10" stroke-linecap="round"/>' +
            path(rounded_polygon_path(head, 4)))
    return document(w, h, g(body, filter="url(#drop)"))


# --- panel frames ----------------------------------------------------------------------------------

def _max_radius(dx, dy):
    """Largest corner radius of an outer edge that still covers a corner lying dx, dy inside it."""
    if dx <= 0 or dy <= 0:
        return max(0.0, min(dx, dy))
    # (r - dx)^2 + (r - dy)^2 <= r^2  ->  r^2 - 2 (dx + dy) r + dx^2 + dy^2 <= 0
    s = dx + dy
    return s + math.sqrt(max(0.0, s * s - dx * dx - dy * dy))


def panel_frame(width, height, paper, band=14, radius=22, open_sides="", stitch=True, stitch_inset=7,
                corner_cover=True):
    """The tinted border laid over a paper panel: a rounded band across the paper's edge, a dashed
    stitch line inside it and a soft shadow. `paper` is the paper's (x, y, w, h) in the frame, y down;
    sides named in `open_sides` ("l", "r", "t", "b") run on past the frame edge."""
    px, py, pw, ph = paper
    # The band starts at the frame's edge: that covers the paper's square corners best.
    ox0, oy0, ox1, oy1 = 0.0, 0.0, float(width), float(height)
    r = radius
    if corner_cover:
        corners = (("l", "t", px - ox0, py - oy0), ("r", "t", ox1 - px - pw, py - oy0),
                   ("l", "b", px - ox0, oy1 - py - ph), ("r", "b", ox1 - px - pw, oy1 - py - ph))
        for side_x, side_y, dx, dy in corners:
            if side_x not in open_sides and side_y not in open_sides:
                r = min(r, _max_radius(dx, dy))
    ext = 60  # open sides run this far past the frame so no rounded corner shows there
    if "l" in open_sides: ox0 = -ext
    if "r" in open_sides: ox1 = width + ext
    if "t" in open_sides: oy0 = -ext
    if "b" in open_sides: oy1 = height + ext
    ix0, iy0, ix1, iy1 = ox0 + band, oy0 + band, ox1 - band, oy1 - band
    if "l" in open_sides: ix0 = ox0
    if "r" in open_sides: ix1 = ox1
    if "t" in open_sides: iy0 = oy0
    if "b" in open_sides: iy1 = oy1
    ri = max(2.0, r - band * 0.8)
    outer = rounded_rect_path(ox0, oy0, ox1 - ox0, oy1 - oy0, r)
    inner = rounded_rect_path(ix0, iy0, ix1 - ix0, iy1 - iy0, ri)
    body = path(outer + " " + inner, fill_rule="evenodd")
    if stitch:
        sx0, sy0, sx1, sy1 = ix0 + stitch_inset, iy0 + stitch_inset, ix1 - stitch_inset, iy1 - stitch_inset
        if "l" in open_sides: sx0 = ox0
        if "r" in open_sides: sx1 = ox1
        if "t" in open_sides: sy0 = oy0
        if "b" in open_sides: sy1 = oy1
        body_stitch = path(rounded_rect_path(sx0, sy0, sx1 - sx0, sy1 - sy0, max(2.0, ri - stitch_inset * 0.6)),
                           "none", stroke="#fff", stroke_width="2.4", stroke_dasharray="9 7",
                           stroke_linecap="round", opacity="0.85")
    else:
        body_stitch = ""
    clip = f'<clipPath id="frameclip"><rect x="0" y="0" width="{width}" height="{height}"/></clipPath>'
    content = g(g(body, filter="url(#drop)") + body_stitch, clip_path="url(#frameclip)")
    return document(width, height, content, clip)


def paper_rect(frame_w, frame_h, rect_w, rect_h, offset_x, offset_y):
    """Where a paper sprite of the given trimmed size and offset (y up) sits in its frame (y down)."""
    return (frame_w / 2 + offset_x - rect_w / 2, frame_h / 2 - offset_y - rect_h / 2, rect_w, rect_h)


def frames():
    strip = paper_rect(900, 100, 892, 90, 4, 0)
    login = tuple(v * 0.6 for v in paper_rect(500, 150, 476, 138, 1, 1))
    return {
        "frames/statusbarforeground": panel_frame(900, 100, strip, band=13, radius=18, open_sides="r"),
        "frames/stageitemforeground": panel_frame(440, 440, paper_rect(440, 440, 420, 420, 0, 0), band=19,
                                                  radius=28, stitch_inset=8),
        "frames/itemforeground": panel_frame(220, 220, paper_rect(220, 220, 200, 200, 0, 0), band=16, radius=20,
                                             stitch_inset=6),
        "frames/shopitemforeground": panel_frame(160, 160, paper_rect(160, 160, 152, 152, -1, 1), band=10,
                                                 radius=12, stitch_inset=5),
        "frames/titleforeground": panel_frame(850, 250, paper_rect(850, 250, 832, 238, 0, 2), band=17, radius=22,
                                              stitch_inset=8),
        "frames/screenbuttonforeground": panel_frame(500, 150, paper_rect(500, 150, 476, 138, 1, 1), band=16,
                                                     radius=22, stitch_inset=7),
        "frames/recordpopupbarforeground": panel_frame(110, 310, paper_rect(110, 310, 90, 284, 0, 13), band=16,
                                                       radius=24, open_sides="t", stitch_inset=6),
        "frames/loginpopupforeground": panel_frame(300, 90, login, band=12, radius=14, stitch_inset=5),
        # Drawn for a panel whose paper is flush with the left edge; the game mirrors it.
        "frames/ingamemenuforeground": panel_frame(400, 740, (0, 17, 390, 706), band=26, radius=26,
                                                   open_sides="l"),
    }


# --- service badges ---------------------------------------------------------------------------------

SERVICES = {
    # frame prefix: (badge colour, darker rim, letter, connect frame)
    "g": ("#e0483e", "#b9342b", "G", "googlelogin"),
    "fb": ("#3f62b0", "#2f4c8c", "f", "facebooklogin"),
    "tw": ("#2aa6ee", "#1b86c4", "t", "twitterlogin"),
}


def _letter(x, y, size, letter, colour):
    # The baseline sits a third of the size below the centre, so the letter's body is centred.
    return (f'<text x="{fmt(x)}" y="{fmt(y + size * 0.36)}" font-family="Comfortaa" font-weight="bold" '
            f'font-size="{fmt(size)}" text-anchor="middle" fill="{colour}">{letter}</text>')


def badge(size, colour, rim, letter):
    c = size / 2
    r = size * 0.44
    body = (circle(c, c - size * 0.01, r, rim) + circle(c, c - size * 0.03, r * 0.93, colour) +
            _letter(c, c - size * 0.05, size * 0.56, letter, "#ffffff"))
    return document(size, size, g(body, filter="url(#dropsmall)"))


def connect_button(colour, rim, letter):
    w, h = 320, 100
    pill = rounded_rect_path(6, 8, w - 12, h - 20, (h - 20) / 2)
    body = (path(pill, rim) + path(rounded_rect_path(6, 6, w - 12, h - 22, (h - 22) / 2), colour) +
            circle(48, 46, 31, "#ffffff") + _letter(48, 44, 40, letter, colour))
    return document(w, h, g(body, filter="url(#drop)"))


def services():
    out = {}
    for prefix, (colour, rim, letter, login) in SERVICES.items():
        out[f"frames/{prefix}_logo_70"] = badge(70, colour, rim, letter)
        out[f"frames/{prefix}_logo_100"] = badge(100, colour, rim, letter)
        out[f"frames/{login}"] = connect_button(colour, rim, letter)
    return out


# --- in-level overlays (separate files under UserInterface/others) ----------------------------------

def boost_bar():
    w, h = 320, 96
    mid = "m-boost"
    pill = rounded_rect_path(6, 8, w - 12, h - 22, (h - 22) / 2)
    cut = ""
    for i in range(5):
        x = 70 + i * 46
        cut += (f'<path d="M{x - 12},{27} L{x + 6},{45} L{x - 12},{63}" fill="none" stroke="#000" '
                f'stroke-width="9" stroke-linecap="round" stroke-linejoin="round" opacity="{fmt(0.55 + 0.09 * i)}"/>')
    bolt = path(rounded_polygon_path([(36, 20), (22, 50), (34, 50), (28, 72), (50, 40), (37, 40), (44, 20)], 2.5),
                "#000")
    defs = mask(mid, w, h, path(pill, "#fff"), cut + bolt)
    body = g(g(path(pill) + path(rounded_rect_path(12, 14, w - 24, h - 34, (h - 34) / 2), "none",
                                 stroke=GROOVE, stroke_width="2.5"), mask=f"url(#{mid})"), filter="url(#drop)")
    return document(w, h, body, defs)


def half_screen():
    """The marker at the right edge that shows where the screen splits into steer-up and steer-down."""
    w, h = 64, 256
    cy = h / 2
    tab = path(rounded_polygon_path([(64, cy - 26), (22, cy - 26), (8, cy), (22, cy + 26), (64, cy + 26)], 6))
    chevrons = ""
    for i, sign in ((0, -1), (1, 1)):
        for k in range(3):
            y = cy + sign * (50 + k * 22)
            chevrons += (f'<path d="M26,{fmt(y + sign * 7)} L40,{fmt(y - sign * 7)} L54,{fmt(y + sign * 7)}" '
                         f'fill="none" stroke="#fff" stroke-width="6" stroke-linecap="round" '
                         f'stroke-linejoin="round" opacity="{fmt(0.75 - k * 0.22)}"/>')
    line = f'<path d="M30,{cy} H58" stroke="#000" stroke-width="3" stroke-linecap="round" opacity="0.18"/>'
    return document(w, h, g(tab + line + chevrons, filter="url(#dropsmall)"))


def split_screen():
    """Help overlay background, repeated across the screen: lightly dimmed halves with up and down
    chevrons beside a dashed line at the split. Power of two because it is drawn with repeat wrapping."""
    w, h = 128, 1024
    cy = h / 2
    # A light wash, so that the explanations (drawn in the stage colour) stay readable over the level.
    body = rect(0, 0, w, cy, fill="#101010", opacity="0.16") + rect(0, cy, w, cy, fill="#101010", opacity="0.24")
    body += rect(0, cy - 3, 60, 6, 3, opacity="0.9") + rect(64, cy - 3, 60, 6, 3, opacity="0.9")
    for sign in (-1, 1):
        for k in range(2):
            # Next to the split, clear of the explanations above and below it.
            y = cy + sign * (50 + k * 30)
            body += (f'<path d="M40,{fmt(y + sign * 12)} L64,{fmt(y - sign * 12)} L88,{fmt(y + sign * 12)}" '
                     f'fill="none" stroke="#fff" stroke-width="8" stroke-linecap="round" '
                     f'stroke-linejoin="round" opacity="{fmt(0.34 - 0.12 * k)}"/>')
    return document(w, h, body)


def zoom_slider():
    bg = document(400, 28, rect(4, 6, 392, 16, 8, "#000", opacity="0.25") +
                  rect(4, 6, 392, 16, 8, "none", stroke="#fff", stroke_width="2", opacity="0.6"))
    progress = document(400, 28, rect(4, 6, 392, 16, 8, "#ffffff"))
    thumb = document(44, 44, g(circle(22, 21, 17) + circle(22, 21, 11, "none", stroke=GROOVE,
                                                              stroke_width="3"), filter="url(#dropsmall)"))
    return bg, progress, thumb


def dev_button():
    w = h = 100
    wrench = ("M61,24 C50,20 40,30 43,41 L24,60 C20,64 26,70 30,66 L49,47 C60,50 70,40 66,29 "
              "L58,37 L51,35 L49,28 Z")
    body = circle(50, 49, 42, "#4a4a52") + circle(50, 49, 36, "none", stroke="#6a6a74", stroke_width="2.5")
    body += path(wrench, "#ffffff", transform="translate(3 2)")
    return document(w, h, g(body, filter="url(#drop)"))


def lock_icon():
    w, h = 96, 110
    mid = "m-lock"
    shackle = ('<path d="M30,52 V36 C30,16 66,16 66,36 V52" fill="none" stroke="#fff" stroke-width="11" '
               'stroke-linecap="round"/>')
    bodyshape = path(rounded_rect_path(16, 46, 64, 54, 12))
    keyhole = circle(48, 68, 8, "#000") + path(rounded_rect_path(44.5, 68, 7, 18, 3.5), "#000")
    defs = mask(mid, w, h, rect(0, 0, w, h, fill="#fff"), keyhole)
    body = g(shackle + g(bodyshape + path(rounded_rect_path(22, 52, 52, 42, 8), "none", stroke=GROOVE,
                                          stroke_width="2.5"), mask=f"url(#{mid})"), filter="url(#drop)")
    return document(w, h, body, defs)


def list_view_background():
    return document(48, 48, rect(1, 1, 46, 46, 10, "#ffffff", opacity="0.45") +
                    rect(1.5, 1.5, 45, 45, 9.5, "none", stroke="#000", stroke_width="1", opacity="0.08"))


def shop_icons():
    """Category icons of the cosmetics screens: the character, a trail of stamps, a burst."""
    player = document(110, 110, g(
        path("M96,55 C96,77 78,92 58,92 C44,92 30,84 20,72 L4,55 L20,38 C30,26 44,18 58,18 C78,18 96,33 96,55 Z") +
        circle(74, 44, 7, "#000", opacity="0.22") + circle(76, 44, 3.5, "#000", opacity="0.5"),
        filter="url(#drop)"))
    trail = document(100, 100, g(
        circle(78, 30, 15) + circle(52, 52, 11, opacity="0.85") + circle(32, 70, 8, opacity="0.7") +
        circle(16, 86, 5.5, opacity="0.55"), filter="url(#drop)"))
    burst_points = star_points(50, 50, 32, 17, n=8, rotation=-90)
    burst = path(rounded_polygon_path(burst_points, 3))
    sparks = "".join(circle(50 + 43 * math.cos(math.radians(a)), 50 + 43 * math.sin(math.radians(a)), 4.5)
                     for a in range(-68, 292, 45))
    explosion = document(100, 100, g(burst + circle(50, 50, 11, GROOVE) + sparks, filter="url(#drop)"))
    return {"frames/playericon": player, "frames/trailicon": trail, "frames/explosionicon": explosion}


def everything():
    out = {}
    out.update(buttons())
    out.update(stars())
    out.update(frames())
    out.update(services())
    out.update(shop_icons())
    out["frames/backbutton"] = back_arrow()
    out["frames/shopbutton"] = shop_bag()
    out["frames/stopwatchicon"] = stopwatch_icon()
    out["frames/loadingicon"] = loading_icon()
    for kind in ("upperleft", "lowerleft", "upperright"):
        out[f"frames/{kind}arrow"] = help_arrow(kind)
    out["UserInterface/others/boostbar"] = boost_bar()
    out["UserInterface/others/halfscreen"] = half_screen()
    out["UserInterface/others/splitscreen"] = split_screen()
    bg, progress, thumb = zoom_slider()
    out["UserInterface/others/zoomsliderbackground"] = bg
    out["UserInterface/others/zoomsliderprogress"] = progress
    out["UserInterface/others/zoomsliderthumb"] = thumb
    out["UserInterface/others/devmodenormal"] = dev_button()
    out["UserInterface/others/levellockedicon"] = lock_icon()
    out["Textures/Tileable/listviewbg"] = list_view_background()
    return {k.replace("Textures/../", ""): v for k, v in out.items()}
