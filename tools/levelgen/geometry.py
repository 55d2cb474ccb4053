"""Outlines made of lines and cubic Bezier pieces, in world units (y up).

An outline is a closed ring: a start point followed by pieces, each ('L', end) or
('C', control1, control2, end). The last piece ends on the start point again; the
writer leaves the closing segment to "Z".
"""

import math


class Outline:
    def __init__(self, start):
        self.start = start
        self.pieces = []

    def current(self):
        return self.pieces[-1][-1] if self.pieces else self.start

    def line_to(self, p):
        if dist(self.current(), p) > 1e-6:
            self.pieces.append(('L', p))

    def arc(self, centre, radius, a0, sweep):
        """Circular arc around centre from angle a0 (radians) through sweep; the current
        point must already lie on its start."""
        count = max(1, int(math.ceil(abs(sweep) / (math.pi / 2) - 1e-9)))
        step = sweep / count
        k = 4.0 / 3.0 * math.tan(step / 4.0) * radius
        a = a0
        for _ in range(count):
            b = a + step
            p0 = (centre[0] + radius * math.cos(a), centre[1] + radius * math.sin(a))
            p3 = (centre[0] + radius * math.cos(b), centre[1] + radius * math.sin(b))
            c1 = (p0[0] - k * math.sin(a), p0[1] + k * math.cos(a))
            c2 = (p3[0] + k * math.sin(b), p3[1] - k * math.cos(b))
            self.pieces.append(('C', c1, c2, p3))
            a = b

    def translate(self, dx, dy):
        mv = lambda p: (p[0] + dx, p[1] + dy)
        self.start = mv(self.start)
        self.pieces = [(piece[0],) + tuple(mv(p) for p in piece[1:]) for piece in self.pieces]

    def control_points(self):
        pts = [self.start]
        for piece in self.pieces:
            pts.extend(piece[1:])
        return pts

    def flatten(self, resolution):
        """The points the game makes of this outline: every piece as the level reader
        samples it, then the close-point clean-up of the physics outline."""
        pts = [self.start]
        for piece in self.pieces:
            if piece[0] == 'L':
                pts.append(piece[1])
            else:
                pts.extend(sample_cubic(pts[-1], piece[1], piece[2], piece[3], resolution))
        return clean_ring(pts)


def sample_cubic(p0, p1, p2, p3, n):
    """B(0), B(1/n), ..., B((n-2)/n) and then p3, as the level reader samples a curve."""
    out = []
    for i in range(n - 1):
        t = i / n
        u = 1 - t
        out.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    out.append(p3)
    return out


def clean_ring(pts, eps=0.005):
    out = []
    for p in pts:
        if out and dist(out[-1], p) < eps:
            out[-1] = p
        else:
            out.append(p)
    while len(out) > 1 and dist(out[0], out[-1]) < eps:
        out.pop()
    return out


def dist(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


def circle(cx, cy, r):
    o = Outline((cx + r, cy))
    o.arc((cx, cy), r, 0.0, 2 * math.pi)
    return o


def rounded_box(cx, cy, length, thickness, angle_deg, corner=None):
    """A bar of the given length (along angle) and thickness with round corners."""
    corner = min(corner if corner is not None else thickness * 0.5, thickness * 0.5, length * 0.5)
    a = math.radians(angle_deg)
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux
    hl, ht = length / 2 - corner, thickness / 2 - corner
    local = lambda x, y: (cx + ux * x + vx * y, cy + uy * x + vy * y)
    o = Outline(local(hl + corner, -ht))
    corners = [(hl, ht, 0.0), (-hl, ht, math.pi / 2), (-hl, -ht, math.pi), (hl, -ht, 1.5 * math.pi)]
    for i, (x, y, start) in enumerate(corners):
        if i == 0:
            o.line_to(local(hl + corner, ht))
        else:
            o.line_to(local(x + corner * math.cos(start), y + corner * math.sin(start)))
        if corner > 0:
            o.arc(local(x, y), corner, start + a, math.pi / 2)
    if dist(o.current(), o.start) > 1e-6:
        o.pieces.append(('L', o.start))
    return o


def blob(cx, cy, radius, rng, lumps=7, wobble=0.18, angle=0.0):
    """A pebble: a smooth closed curve through points around a circle, radii varied."""
    pts = []
    for i in range(lumps):
        a = angle + 2 * math.pi * i / lumps
        r = radius * (1 + rng.uniform(-wobble, wobble))
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return closed_spline(pts)


def closed_spline(pts, tension=1.0):
    """Closed Catmull-Rom spline through pts, as cubic Bezier pieces."""
    n = len(pts)
    o = Outline(pts[0])
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6 * tension, p1[1] + (p2[1] - p0[1]) / 6 * tension)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6 * tension, p2[1] - (p3[1] - p1[1]) / 6 * tension)
        o.pieces.append(('C', c1, c2, p2))
    return o


def point_in_ring(p, ring):
    x, y = p
    inside = False
    j = len(ring) - 1
    for i in range(len(ring)):
        xi, yi = ring[i]
        xj, yj = ring[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def segments_cross(a, b, c, d):
    def orient(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    o1, o2, o3, o4 = orient(a, b, c), orient(a, b, d), orient(c, d, a), orient(c, d, b)
    return (o1 > 0) != (o2 > 0) and (o3 > 0) != (o4 > 0) and o1 != 0 and o2 != 0 and o3 != 0 and o4 != 0


def self_intersections(ring, bucket=250.0):
    """Pairs of non-neighbouring edges of a closed ring that cross."""
    n = len(ring)
    grid = {}
    for i in range(n):
        a, b = ring[i], ring[(i + 1) % n]
        for gx in range(int(math.floor(min(a[0], b[0]) / bucket)), int(math.floor(max(a[0], b[0]) / bucket)) + 1):
            for gy in range(int(math.floor(min(a[1], b[1]) / bucket)), int(math.floor(max(a[1], b[1]) / bucket)) + 1):
                grid.setdefault((gx, gy), []).append(i)
    found = set()
    for edges in grid.values():
        for x in range(len(edges)):
            for y in range(x + 1, len(edges)):
                i, j = edges[x], edges[y]
                if abs(i - j) <= 1 or abs(i - j) == n - 1 or (i, j) in found:
                    continue
                if segments_cross(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n]):
                    found.add((i, j))
    return sorted(found)


def point_segment_distance(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def bounding_box(ring):
    xs = [p[0] for p in ring]
    ys = [p[1] for p in ring]
    return min(xs), min(ys), max(xs), max(ys)


def box_gap(a, b):
    dx = max(a[0] - b[2], b[0] - a[2], 0.0)
    dy = max(a[1] - b[3], b[1] - a[3], 0.0)
    return math.hypot(dx, dy)


def ring_distance(ring_a, ring_b, enough=None):
    """Smallest distance between the boundaries of two rings (vertices against edges).
    With enough, any result of at least that much may be returned as soon as it is
    clear (the rings' boxes are that far apart)."""
    if enough is not None:
        gap = box_gap(bounding_box(ring_a), bounding_box(ring_b))
        if gap >= enough:
            return gap
    best = float('inf')
    for pa in ring_a:
        for i in range(len(ring_b)):
            best = min(best, point_segment_distance(pa, ring_b[i], ring_b[(i + 1) % len(ring_b)]))
    for pb in ring_b:
        for i in range(len(ring_a)):
            best = min(best, point_segment_distance(pb, ring_a[i], ring_a[(i + 1) % len(ring_a)]))
    return best


class EdgeIndex:
    """The edges of a closed ring bucketed on a grid, for quick 'how near is the wall'
    questions up to a limit of one cell."""

    def __init__(self, ring, cell=260.0):
        self.ring, self.cell = ring, cell
        self.grid = {}
        n = len(ring)
        for i in range(n):
            a, b = ring[i], ring[(i + 1) % n]
            for gx in range(int(math.floor(min(a[0], b[0]) / cell)), int(math.floor(max(a[0], b[0]) / cell)) + 1):
                for gy in range(int(math.floor(min(a[1], b[1]) / cell)), int(math.floor(max(a[1], b[1]) / cell)) + 1):
                    self.grid.setdefault((gx, gy), []).append(i)

    def distance(self, p, limit):
        """Distance from p to the ring's boundary, or limit if that is further (limit must
        not exceed the cell size)."""
        gx, gy = int(math.floor(p[0] / self.cell)), int(math.floor(p[1] / self.cell))
        best = limit
        n = len(self.ring)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for i in self.grid.get((gx + dx, gy + dy), ()):
                    best = min(best, point_segment_distance(p, self.ring[i], self.ring[(i + 1) % n]))
        return best


def ring_gap(ring, index, limit):
    """Distance between a ring and the ring behind index, up to limit: vertices of the
    ring against the indexed edges and the indexed vertices near the ring against its
    edges."""
    best = min((index.distance(p, limit) for p in ring), default=limit)
    box = bounding_box(ring)
    own = EdgeIndex(ring, index.cell)
    for q in index.ring:
        if box[0] - limit <= q[0] <= box[2] + limit and box[1] - limit <= q[1] <= box[3] + limit:
            best = min(best, own.distance(q, limit))
    return best
