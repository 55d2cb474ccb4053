"""Small helpers for writing the game's SVG drawings: documents, shadows, rounded shapes, glyphs."""
import math

WHITE = "#ffffff"
INK = "#2e2a26"       # outline colour of the characters
GROOVE = "#d9d9d9"    # grooves and folds on white (tinted) art
FOLD = "#ececec"      # the darker half of a folded white shape


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def pts(points):
    return " ".join(f"{fmt(x)},{fmt(y)}" for x, y in points)


def document(width, height, body, defs=""):
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">\n'
        f"<defs>\n{FILTERS}{defs}</defs>\n{body}\n</svg>\n"
    )


def _drop(name, blur, dy, opacity):
    return (
        f'<filter id="{name}" x="-40%" y="-40%" width="180%" height="180%" color-interpolation-filters="sRGB">'
        f'<feColorMatrix in="SourceAlpha" type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  0 0 0 {opacity} 0"/>'
        f'<feGaussianBlur stdDeviation="{blur}"/><feOffset dx="0" dy="{dy}" result="s"/>'
        f'<feMerge><feMergeNode in="s"/><feMergeNode in="SourceGraphic"/></feMerge></filter>\n'
    )


# Soft drop shadows of three strengths; shadows stay neutral when the game tints the art.
FILTERS = (
    _drop("drop", 3, 3, 0.30)
    + _drop("dropsmall", 1.6, 1.6, 0.30)
    + _drop("droplarge", 5, 5, 0.28)
    + '<filter id="blur2" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="2"/></filter>\n'
)


def g(content, **attrs):
    a = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f"<g {a}>{content}</g>" if a else f"<g>{content}</g>"


def circle(cx, cy, r, fill=WHITE, **attrs):
    extra = "".join(f' {k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" fill="{fill}"{extra}/>'


def rect(x, y, w, h, r=0, fill=WHITE, **attrs):
    extra = "".join(f' {k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return (f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}" rx="{fmt(r)}" '
            f'fill="{fill}"{extra}/>')


def path(d, fill=WHITE, **attrs):
    extra = "".join(f' {k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<path d="{d}" fill="{fill}"{extra}/>'


def polygon(points, fill=WHITE, **attrs):
    extra = "".join(f' {k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<polygon points="{pts(points)}" fill="{fill}"{extra}/>'


def rounded_rect_path(x, y, w, h, r):
    r = max(0.0, min(r, w / 2, h / 2))
    return (f"M{fmt(x + r)},{fmt(y)} H{fmt(x + w - r)} A{fmt(r)},{fmt(r)} 0 0 1 {fmt(x + w)},{fmt(y + r)} "
            f"V{fmt(y + h - r)} A{fmt(r)},{fmt(r)} 0 0 1 {fmt(x + w - r)},{fmt(y + h)} H{fmt(x + r)} "
            f"A{fmt(r)},{fmt(r)} 0 0 1 {fmt(x)},{fmt(y + h - r)} V{fmt(y + r)} A{fmt(r)},{fmt(r)} 0 0 1 "
            f"{fmt(x + r)},{fmt(y)} Z")


def star_points(cx, cy, r_out, r_in, n=5, rotation=-90):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rotation + i * 180 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def rounded_polygon_path(points, radius):
    """A closed polygon whose corners are rounded with circular arcs of about `radius`."""
    n = len(points)
    d = []
    for i in range(n):
        p0, p1, p2 = points[i - 1], points[i], points[(i + 1) % n]
        v1 = (p0[0] - p1[0], p0[1] - p1[1])
        v2 = (p2[0] - p1[0], p2[1] - p1[1])
        l1, l2 = math.hypot(*v1), math.hypot(*v2)
        cut = min(radius, l1 / 2.2, l2 / 2.2)
        a = (p1[0] + v1[0] / l1 * cut, p1[1] + v1[1] / l1 * cut)
        b = (p1[0] + v2[0] / l2 * cut, p1[1] + v2[1] / l2 * cut)
        d.append(("M" if i == 0 else "L") + f"{fmt(a[0])},{fmt(a[1])}")
        d.append(f"Q{fmt(p1[0])},{fmt(p1[1])} {fmt(b[0])},{fmt(b[1])}")
    return " ".join(d) + " Z"


def arc_points(cx, cy, r, a0, a1, steps=24):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def polyline_d(points):
    return "M" + " L".join(f"{fmt(x)},{fmt(y)}" for x, y in points)


def mask(mask_id, width, height, keep, cut):
    """A luminance mask: `keep` drawn white is kept, `cut` drawn black is removed."""
    return (f'<mask id="{mask_id}" maskUnits="userSpaceOnUse" x="0" y="0" width="{width}" height="{height}">'
            f'{keep}{cut}</mask>')


def lerp(a, b, t):
    return a + (b - a) * t
