"""Can a player finish a level, and how fast? A search over simulated steering.

The free space (inside the track, outside every obstacle, at least `clearance` from any
wall) is rasterised on a grid. The search then drives a point at constant speed with the
game's constant turn rate, choosing every 0.1 s between full left, half left, straight,
half right and full right, until the point touches the finish circle. Any route it
returns is a real trajectory that keeps the clearance everywhere, so the level is
finishable by a careful player; its time at base speed is the basis of the star times.
"""

import heapq
import math

INF = float("inf")
GEO_WEIGHT = 0.97  # just under the grid path length: near-optimal and quick


class FreeSpace:
    def __init__(self, track_ring, obstacle_rings, clearance, cell=20.0):
        xs = [p[0] for p in track_ring]
        ys = [p[1] for p in track_ring]
        self.cell = cell
        self.x0 = min(xs) - 2 * cell
        self.y0 = min(ys) - 2 * cell
        self.nx = int((max(xs) - self.x0) / cell) + 3
        self.ny = int((max(ys) - self.y0) / cell) + 3
        inside = self._fill(track_ring)
        for ring in obstacle_rings:
            hole = self._fill(ring)
            inside = bytearray(a & (1 - b) for a, b in zip(inside, hole))
        self.inside = inside
        self.distance = self._distance_to_blocked(inside)
        # A point's clearance is at least its cell centre's minus half a cell diagonal.
        need = clearance + cell * 0.7072
        self.ok = bytearray(1 if d >= need else 0 for d in self.distance)

    def _fill(self, ring):
        """Cells whose centre lies inside the ring (even-odd scanline fill)."""
        crossings = [[] for _ in range(self.ny)]
        n = len(ring)
        for i in range(n):
            (ax, ay), (bx, by) = ring[i], ring[(i + 1) % n]
            if ay == by:
                continue
            lo, hi = (ay, by) if ay < by else (by, ay)
            r0 = max(0, int(math.ceil((lo - self.y0) / self.cell - 0.5)))
            r1 = min(self.ny - 1, int(math.floor((hi - self.y0) / self.cell - 0.5)))
            for r in range(r0, r1 + 1):
                y = self.y0 + (r + 0.5) * self.cell
                if lo <= y < hi:
                    crossings[r].append(ax + (bx - ax) * (y - ay) / (by - ay))
        out = bytearray(self.nx * self.ny)
        for r, xs in enumerate(crossings):
            xs.sort()
            base = r * self.nx
            for k in range(0, len(xs) - 1, 2):
                c0 = max(0, int(math.ceil((xs[k] - self.x0) / self.cell - 0.5)))
                c1 = min(self.nx - 1, int(math.floor((xs[k + 1] - self.x0) / self.cell - 0.5)))
                for c in range(c0, c1 + 1):
                    out[base + c] = 1
        return out

    def _distance_to_blocked(self, inside):
        """Exact Euclidean distance from every cell centre to the nearest blocked cell
        centre (separable squared distance transform), in world units."""
        nx, ny = self.nx, self.ny
        big = 1e12
        f = [0.0 if not v else big for v in inside]
        # columns first
        for c in range(nx):
            col = [f[r * nx + c] for r in range(ny)]
            col = _edt1(col)
            for r in range(ny):
                f[r * nx + c] = col[r]
        for r in range(ny):
            base = r * nx
            f[base:base + nx] = _edt1(f[base:base + nx])
        return [math.sqrt(v) * self.cell for v in f]

    def index(self, x, y):
        c = int((x - self.x0) / self.cell)
        r = int((y - self.y0) / self.cell)
        if 0 <= c < self.nx and 0 <= r < self.ny:
            return r * self.nx + c
        return -1

    def is_ok(self, x, y):
        i = self.index(x, y)
        return i >= 0 and self.ok[i] == 1

    def clearance_at(self, x, y):
        i = self.index(x, y)
        return self.distance[i] if i >= 0 else 0.0

    def geodesic_from(self, x, y):
        """8-connected path length over ok cells from (x, y) to every cell."""
        start = self.index(x, y)
        dist = [INF] * (self.nx * self.ny)
        if start < 0:
            return dist
        dist[start] = 0.0
        heap = [(0.0, start)]
        nx = self.nx
        steps = [(1, 1.0), (-1, 1.0), (nx, 1.0), (-nx, 1.0),
                 (nx + 1, 1.4142), (nx - 1, 1.4142), (-nx + 1, 1.4142), (-nx - 1, 1.4142)]
        ok = self.ok
        total = self.nx * self.ny
        while heap:
            d, i = heapq.heappop(heap)
            if d > dist[i]:
                continue
            c = i % nx
            for off, w in steps:
                j = i + off
                if j < 0 or j >= total or not ok[j]:
                    continue
                if abs((j % nx) - c) > 1:
                    continue
                nd = d + w * self.cell
                if nd < dist[j]:
                    dist[j] = nd
                    heapq.heappush(heap, (nd, j))
        return dist


def _edt1(f):
    """1-D squared distance transform (lower envelope of parabolas)."""
    n = len(f)
    d = [0.0] * n
    v = [0] * n
    z = [0.0] * (n + 1)
    k = 0
    v[0] = 0
    z[0] = -INF
    z[1] = INF
    for q in range(1, n):
        fq = f[q] + q * q
        s = (fq - (f[v[k]] + v[k] * v[k])) / (2 * (q - v[k]))
        while s <= z[k]:
            k -= 1
            s = (fq - (f[v[k]] + v[k] * v[k])) / (2 * (q - v[k]))
        k += 1
        v[k] = q
        z[k] = s
        z[k + 1] = INF
    k = 0
    for q in range(n):
        while z[k + 1] < q:
            k += 1
        p = v[k]
        d[q] = (q - p) * (q - p) + f[p]
    return d


def fastest_route(space, start, heading, finish, reach, speed, turn_rate,
                  step=0.1, substeps=4, geo=None, max_expansions=3_000_000):
    """Time-optimal search (A*) for a point driving at `speed` from start/heading into
    the circle of radius `reach` around finish. Returns (time, path) or (None, [])."""
    if geo is None:
        geo = space.geodesic_from(*finish)
    sub = step / substeps
    # Per action: the turn of each sub-step (turn first, then move, like the game).
    actions = []
    for fraction in (1.0, 0.5, 0.0, -0.5, -1.0):
        turns = []
        for k in range(substeps):
            on = (k + 0.5) / substeps <= abs(fraction) + 1e-9
            turns.append(math.copysign(turn_rate * sub, fraction) if on and fraction != 0 else 0.0)
        actions.append(turns)
    move = speed * sub
    heading_bins = 72
    cell = 25.0
    reach2 = reach * reach
    fx, fy = finish

    def h(x, y):
        i = space.index(x, y)
        g = geo[i] if i >= 0 else INF
        return max(0.0, g * GEO_WEIGHT - reach) / (speed * step)

    def key(x, y, a):
        return (int(math.floor(x / cell)), int(math.floor(y / cell)),
                int(round(a / (2 * math.pi) * heading_bins)) % heading_bins)

    sx, sy = start
    if not space.is_ok(sx, sy):
        return None, []
    start_h = h(sx, sy)
    if start_h == INF:
        return None, []
    heap = [(start_h, 0, 0, sx, sy, heading)]
    parents = {0: None}
    nodes = [(sx, sy, heading)]
    seen = {key(sx, sy, heading)}
    expansions = 0
    while heap:
        _, steps, node, x, y, a = heapq.heappop(heap)
        expansions += 1
        if expansions > max_expansions:
            break
        for turns in actions:
            px, py, pa = x, y, a
            alive = True
            for k, t in enumerate(turns):
                pa += t
                px += math.cos(pa) * move
                py += math.sin(pa) * move
                if (px - fx) ** 2 + (py - fy) ** 2 <= reach2:
                    path = [(px, py)]
                    n = node
                    while n is not None:
                        path.append(nodes[n][:2])
                        n = parents[n]
                    path.reverse()
                    return steps * step + (k + 1) * sub, path
                if not space.is_ok(px, py):
                    alive = False
                    break
            if not alive:
                continue
            kk = key(px, py, pa)
            if kk in seen:
                continue
            seen.add(kk)
            hv = h(px, py)
            if hv == INF:
                continue
            nodes.append((px, py, pa))
            idx = len(nodes) - 1
            parents[idx] = node
            heapq.heappush(heap, (steps + 1 + hv, steps + 1, idx, px, py, pa))
    return None, []
