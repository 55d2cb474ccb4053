"""Button glyphs, each drawn in a 100 x 100 box centred on (0, 0) in one colour."""
import math

from draw_lib import arc_points, fmt, polyline_d, rounded_polygon_path, rounded_rect_path, star_points


def _stroke(d, colour, width, cap="round", join="round", fill="none"):
    return (f'<path d="{d}" fill="{fill}" stroke="{colour}" stroke-width="{fmt(width)}" '
            f'stroke-linecap="{cap}" stroke-linejoin="{join}"/>')


def _arrow_arc(colour, r, a0, a1, width, head):
    """An arc from a0 to a1 degrees (clockwise on screen) ending in an arrow head."""
    points = arc_points(0, 0, r, a0, a1, 32)
    out = _stroke(polyline_d(points), colour, width)
    end = points[-1]
    ang = math.radians(a1)
    tangent = (-math.sin(ang), math.cos(ang))  # direction of travel for growing angles
    normal = (math.cos(ang), math.sin(ang))
    tip = (end[0] + tangent[0] * head * 0.9, end[1] + tangent[1] * head * 0.9)
    left = (end[0] + normal[0] * head * 0.75, end[1] + normal[1] * head * 0.75)
    right = (end[0] - normal[0] * head * 0.75, end[1] - normal[1] * head * 0.75)
    out += f'<path d="{rounded_polygon_path([tip, left, right], 3)}" fill="{colour}"/>'
    return out


def play(c):
    return f'<path d="{rounded_polygon_path([(-15, -25), (-15, 25), (27, 0)], 6)}" fill="{c}"/>'


def pause(c):
    return (f'<path d="{rounded_rect_path(-20, -24, 14, 48, 5)}" fill="{c}"/>'
            f'<path d="{rounded_rect_path(6, -24, 14, 48, 5)}" fill="{c}"/>')


def restart(c):
    return _arrow_arc(c, 24, -60, 215, 10, 15)


def refresh(c):
    return _arrow_arc(c, 24, -80, 90, 9, 14) + _arrow_arc(c, 24, 100, 270, 9, 14)


def levels(c):
    out = ""
    for row in range(2):
        for col in range(3):
            out += f'<path d="{rounded_rect_path(-30 + col * 21, -20 + row * 21, 17, 17, 5)}" fill="{c}"/>'
    return out


def arrow_right(c):
    return (_stroke("M-24,0 H20", c, 11) +
            f'<path d="{rounded_polygon_path([(30, 0), (8, -22), (8, 22)], 4)}" fill="{c}"/>')


def arrow_left(c):
    return (_stroke("M24,0 H-20", c, 11) +
            f'<path d="{rounded_polygon_path([(-30, 0), (-8, -22), (-8, 22)], 4)}" fill="{c}"/>')


def user(c):
    return (f'<circle cx="0" cy="-12" r="13" fill="{c}"/>'
            f'<path d="M-26,26 C-26,8 -14,2 0,2 C14,2 26,8 26,26 Z" fill="{c}"/>')


def gear(c, hole_colour):
    teeth = []
    for i in range(8):
        a = math.radians(i * 45)
        teeth.append(f'<path d="{rounded_rect_path(-6, -31, 12, 16, 3)}" fill="{c}" '
                     f'transform="rotate({fmt(math.degrees(a))})"/>')
    return "".join(teeth) + f'<circle r="20" fill="{c}"/><circle r="8.5" fill="{hole_colour}"/>'


def heart(c, size=1.0):
    d = ("M0,24 C-8,17 -30,4 -30,-10 C-30,-21 -21,-27 -13,-27 C-6,-27 -2,-23 0,-18 "
         "C2,-23 6,-27 13,-27 C21,-27 30,-21 30,-10 C30,4 8,17 0,24 Z")
    return f'<path d="{d}" fill="{c}" transform="scale({fmt(size)})"/>'


def sliders(c):
    out = ""
    for i, (y, knob) in enumerate(((-16, -9), (0, 11), (16, -2))):
        out += _stroke(f"M-24,{y} H24", c, 6)
        out += f'<circle cx="{knob}" cy="{y}" r="7.5" fill="{c}"/>'
    return out


def power(c):
    return _stroke(polyline_d(arc_points(0, 2, 22, -55, 235, 36)), c, 9) + _stroke("M0,-26 V0", c, 9)


def stopwatch(c, hand_colour):
    return (f'<circle cx="0" cy="5" r="24" fill="{c}"/>'
            f'<path d="{rounded_rect_path(-7, -31, 14, 9, 3)}" fill="{c}"/>'
            + _stroke("M0,-26 V-20", c, 6, cap="butt")
            + f'<path d="{rounded_rect_path(16, -22, 8, 8, 2)}" fill="{c}" transform="rotate(45 20 -18)"/>'
            + f'<circle cx="0" cy="5" r="17" fill="{hand_colour}"/>'
            + _stroke("M0,5 L0,-7", c, 5) + _stroke("M0,5 L8,9", c, 5)
            + f'<circle cx="0" cy="5" r="4" fill="{c}"/>')


def question(c):
    return (_stroke("M-13,-12 C-13,-26 13,-28 13,-12 C13,-1 0,-2 0,10", c, 10) +
            f'<circle cx="0" cy="24" r="6.5" fill="{c}"/>')


def cross(c):
    return _stroke("M-18,-18 L18,18 M18,-18 L-18,18", c, 11)


def star(c, r_out=30, r_in=13):
    return f'<path d="{rounded_polygon_path(star_points(0, 2, r_out, r_in), 3)}" fill="{c}"/>'
