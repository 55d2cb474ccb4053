"""Corridor tracks drawn like a turtle: straights and circular turns along a centre line.

The corridor's walls are the centre line offset by half the width on each side. A turn
keeps its width; a straight may change it linearly. Turns are given in degrees, positive
to the left (counter-clockwise, y up), with the radius of the centre line.
"""

import math

from geometry import Outline


class Course:
    def __init__(self, x, y, heading_deg, width):
        self.x, self.y = float(x), float(y)
        self.heading = math.radians(heading_deg)
        self.width = float(width)
        self.start = (self.x, self.y, self.heading, self.width)
        self.segments = []  # ('S', p0, p1, heading, w0, w1) or ('T', centre, radius, a0, sweep, w, heading0)
        self.length = 0.0
        self.marks = {}

    # -- drawing ---------------------------------------------------------------------
    def straight(self, length, width=None):
        w1 = self.width if width is None else float(width)
        if length <= 1e-6:
            return self
        p0 = (self.x, self.y)
        p1 = (self.x + length * math.cos(self.heading), self.y + length * math.sin(self.heading))
        self.segments.append(('S', p0, p1, self.heading, self.width, w1, self.length, length))
        self.x, self.y = p1
        self.width = w1
        self.length += length
        return self

    def turn(self, angle_deg, radius):
        if radius - self.width / 2 < 60:
            raise ValueError('turn radius %.0f too small for width %.0f' % (radius, self.width))
        sweep = math.radians(angle_deg)
        side = 1.0 if sweep > 0 else -1.0
        nx, ny = -math.sin(self.heading), math.cos(self.heading)
        centre = (self.x + side * radius * nx, self.y + side * radius * ny)
        a0 = math.atan2(self.y - centre[1], self.x - centre[0])
        self.segments.append(('T', centre, radius, a0, sweep, self.width, self.heading, self.length, abs(sweep) * radius))
        a1 = a0 + sweep
        self.x, self.y = centre[0] + radius * math.cos(a1), centre[1] + radius * math.sin(a1)
        self.heading += sweep
        self.length += abs(sweep) * radius
        return self

    def left(self, angle_deg, radius):
        return self.turn(abs(angle_deg), radius)

    def right(self, angle_deg, radius):
        return self.turn(-abs(angle_deg), radius)

    def mark(self, name):
        """Remember the current distance along the centre line under a name."""
        self.marks[name] = self.length
        return self

    # -- queries ---------------------------------------------------------------------
    def at(self, s):
        """(x, y, heading, width) at distance s along the centre line."""
        for seg in self.segments:
            s0, length = seg[-2], seg[-1]
            if s <= s0 + length or seg is self.segments[-1]:
                t = min(max((s - s0) / length, 0.0), 1.0) if length > 0 else 0.0
                if seg[0] == 'S':
                    _, p0, p1, h, w0, w1 = seg[:6]
                    return (p0[0] + (p1[0] - p0[0]) * t, p0[1] + (p1[1] - p0[1]) * t, h, w0 + (w1 - w0) * t)
                _, c, r, a0, sweep, w, h0 = seg[:7]
                a = a0 + sweep * t
                return (c[0] + r * math.cos(a), c[1] + r * math.sin(a), h0 + sweep * t, w)
        return (self.x, self.y, self.heading, self.width)

    def point(self, s, lateral=0.0):
        """The point at distance s along the centre line, moved sideways by lateral
        (positive to the left of the direction of travel)."""
        x, y, h, _ = self.at(s)
        return (x - lateral * math.sin(h), y + lateral * math.cos(h))

    def width_at(self, s):
        return self.at(s)[3]

    # -- outline ---------------------------------------------------------------------
    def outline(self):
        """Closed wall outline: left wall forward, round end cap, right wall back, round
        start cap."""
        sx, sy, sh, sw = self.start
        first_left = (sx - sw / 2 * math.sin(sh), sy + sw / 2 * math.cos(sh))
        o = Outline(first_left)
        for seg in self.segments:
            self._wall(o, seg, +1, forward=True)
        # end cap: half circle around the end point, from the left wall to the right wall
        o.arc((self.x, self.y), self.width / 2, self.heading + math.pi / 2, -math.pi)
        for seg in reversed(self.segments):
            self._wall(o, seg, -1, forward=False)
        o.arc((sx, sy), sw / 2, sh - math.pi / 2, -math.pi)
        return o

    @staticmethod
    def _wall(o, seg, side, forward):
        if seg[0] == 'S':
            _, p0, p1, h, w0, w1 = seg[:6]
            nx, ny = -math.sin(h) * side, math.cos(h) * side
            end = (p1[0] + nx * w1 / 2, p1[1] + ny * w1 / 2) if forward else (p0[0] + nx * w0 / 2, p0[1] + ny * w0 / 2)
            o.line_to(end)
            return
        _, c, r, a0, sweep, w = seg[:6]
        turning_left = sweep > 0
        # The wall on the inside of the turn is nearer the centre.
        inside = (side > 0) == turning_left
        rw = r - w / 2 if inside else r + w / 2
        if forward:
            o.arc(c, rw, a0, sweep)
        else:
            o.arc(c, rw, a0 + sweep, -sweep)


def waypoint_course(points, width, radius, pinches=None, widths=None):
    """A corridor along a polyline whose corners are rounded with the given radius (one
    number, or one per inner corner). pinches maps a leg index to a list of
    (fraction along the leg's straight part, narrow width) narrowings; widths maps a leg
    index to the width its straight part changes to (turns keep the width they meet).
    The course remembers 'leg<i>' (start of leg i's straight part) as marks."""
    pinches = pinches or {}
    widths = widths or {}
    n = len(points)
    radii = radius if isinstance(radius, (list, tuple)) else [radius] * (n - 2)
    heading = math.degrees(math.atan2(points[1][1] - points[0][1], points[1][0] - points[0][0]))
    c = Course(points[0][0], points[0][1], heading, width)
    entry_back = 0.0
    for i in range(n - 1):
        a, b = points[i], points[i + 1]
        d_in = math.atan2(b[1] - a[1], b[0] - a[0])
        leg = math.hypot(b[0] - a[0], b[1] - a[1]) - entry_back
        if i < n - 2:
            nxt = points[i + 2]
            d_out = math.atan2(nxt[1] - b[1], nxt[0] - b[0])
            turn = math.degrees((d_out - d_in + math.pi) % (2 * math.pi) - math.pi)
            r = radii[i]
            tangent = r * math.tan(math.radians(abs(turn)) / 2)
        else:
            turn, tangent = 0.0, 0.0
        straight = leg - tangent
        if straight < -1e-6:
            raise ValueError('leg %d too short for its corners (%.0f missing)' % (i, -straight))
        c.mark('leg%d' % i)
        _straight_with_pinches(c, straight, pinches.get(i, ()), widths.get(i))
        if i < n - 2 and abs(turn) > 1e-6:
            c.turn(turn, radii[i])
        entry_back = tangent
    return c


def _straight_with_pinches(c, length, pinch_list, new_width, taper=300.0, hold=220.0):
    done = 0.0
    w = c.width
    for frac, narrow in sorted(pinch_list):
        mid = frac * length
        begin = mid - hold / 2 - taper
        if begin < done:
            raise ValueError('pinch does not fit in its leg')
        c.straight(begin - done)
        c.straight(taper, narrow).straight(hold).straight(taper, w)
        done = mid + hold / 2 + taper
    rest = length - done
    if rest < -1e-6:
        raise ValueError('pinch does not fit in its leg')
    if new_width is not None and rest > 0:
        c.straight(rest, new_width)
    elif rest > 1e-6:
        c.straight(rest)
