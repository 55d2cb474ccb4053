"""Tuning values, stages and the design of every level.

Units are world units (one design pixel at zoom 1; the screen is 1280 units wide and about
720 high), y up, angles in degrees counter-clockwise. A corridor level is drawn with a
Course (course.py): straights and turns along the centre line; obstacles are placed by
distance along that line and sideways offset (positive = left of the direction of travel).
"""

import math
import random

from course import Course, waypoint_course
from geometry import blob, circle, closed_spline, rounded_box

# --- tuning -----------------------------------------------------------------------------
BASE_SPEED = 550.0         # units per second: about half a screen width per second
ROTATION_SPEED = 3.5       # radians per second: a half turn in 0.9 s
BOOST_SPEED = 400.0        # extra speed at full boost (950 in all)
BOOST_ACCELERATION = 2.5   # fraction of the boost gained per second: full boost after 0.4 s
BOOST_DEACCELERATION = 1.5 # fraction lost per second: back to cruising 0.67 s after release
CURVE_RESOLUTION = 24      # points per Bezier piece (quarter circles of radius 1000 stay within 2 units)
# The boost bar drains at 25 %/s from 100 % to 5 % (3.8 s) and refills at 40 %/s (2.375 s),
# so a player who boosts whenever the bar allows is boosting about 62 % of the time.
BOOST_DUTY = 3.8 / (3.8 + 2.375)

TURN_RADIUS_BASE = BASE_SPEED / ROTATION_SPEED                    # 157
TURN_RADIUS_FULL = (BASE_SPEED + BOOST_SPEED) / ROTATION_SPEED    # 271
# Corridors through turns are wider than the full-speed turning circle plus the
# character (about 100 units) and a margin, so a player can always turn around.
MIN_CORRIDOR_WIDTH = 700.0
MIN_PINCH_WIDTH = 300.0    # short straight narrowings ("needles") may be this narrow
assert MIN_CORRIDOR_WIDTH > 2 * TURN_RADIUS_FULL + 100

DOCUMENT_HEIGHT = 11250.0  # svg height; y in the file = DOCUMENT_HEIGHT - y in the world

TUNING = [
    ('WindowResolutionX', '1280', 'design width of a desktop window (offered, not used by the game)'),
    ('WindowResolutionY', '720', 'design height of a desktop window (offered, not used by the game)'),
    ('DevelopmentModeMinZoom', '0.05', 'zoom slider at 0 %: about the whole background square on screen'),
    ('DevelopmentModeMaxZoom', '1.45', 'span of the zoom slider: 100 % is 0.05 + 1.45 = 1.5'),
    ('DevelopmentModeDefaultZoom', '0.5', 'zoom when the development view opens'),
    ('CurveResolution', str(CURVE_RESOLUTION), 'points per curve piece when level paths are flattened'),
    ('CollisionEnabled', '1', 'walls and obstacles crash the player'),
    ('LevelUnlockingEnabled', '1', 'finishing a level unlocks the next one'),
    ('DevelopmentUIEnabled', '0', 'development controls and the cosmetics screens'),
    ('BaseSpeed', '%g' % BASE_SPEED, 'cruising speed, units per second (half a screen width per second)'),
    ('RotationSpeed', '%g' % ROTATION_SPEED, 'turn rate, radians per second: turning circle radius 157 cruising, 271 boosted'),
    ('BoostSpeed', '%g' % BOOST_SPEED, 'extra speed at full boost, units per second'),
    ('BoostAcceleration', '%g' % BOOST_ACCELERATION, 'fraction of the boost speed gained per second (full after 0.4 s)'),
    ('BoostDeacceleration', '%g' % BOOST_DEACCELERATION, 'fraction of the boost speed lost per second (gone after 0.67 s)'),
]


# --- level building blocks ---------------------------------------------------------------
class Level:
    def __init__(self, course=None, track=None, start=None, heading=None, finish=None,
                 obstacles=(), attached=(), finish_back=320.0):
        self.obstacles = list(obstacles)
        self.attached = list(attached)  # obstacles that reach through the track wall
        if course is not None:
            self.track = course.outline()
            sx, sy, sh, _ = course.start
            self.start = (sx, sy)
            self.heading = math.degrees(sh)
            self.finish = course.point(course.length - finish_back)
            self.length = course.length - finish_back
            turns = [s[5] for s in course.segments if s[0] == 'T']
            pinches = [min(s[4], s[5]) for s in course.segments if s[0] == 'S']
            self.min_width = min(turns) if turns else None
            if pinches and min(pinches) < MIN_PINCH_WIDTH:
                raise ValueError('a straight narrows to %.0f' % min(pinches))
        else:
            self.track, self.start, self.heading, self.finish = track, start, heading, finish
            self.length = None
            self.min_width = None

    def centre(self):
        """Move everything so that the track's bounding box is centred on the origin."""
        pts = self.track.flatten(CURVE_RESOLUTION)
        dx = -round((min(p[0] for p in pts) + max(p[0] for p in pts)) / 2)
        dy = -round((min(p[1] for p in pts) + max(p[1] for p in pts)) / 2)
        self.track.translate(dx, dy)
        for o in self.obstacles + self.attached:
            o.translate(dx, dy)
        self.start = (self.start[0] + dx, self.start[1] + dy)
        self.finish = (self.finish[0] + dx, self.finish[1] + dy)


def post(c, s, lateral, radius):
    x, y = c.point(s, lateral)
    return circle(x, y, radius)


def pebble(c, s, lateral, radius, rng, lumps=7):
    x, y = c.point(s, lateral)
    return blob(x, y, radius, rng, lumps=lumps, angle=rng.uniform(0, math.pi))


def bar(c, s, lat_from, lat_to, thickness=160):
    """A bar across the corridor at distance s, from one sideways offset to another."""
    a, b = c.point(s, lat_from), c.point(s, lat_to)
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    angle = math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))
    return rounded_box((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, length, thickness, angle)


def gate(c, s, gap_centre, gap=340, thickness=170):
    """Two bars across the corridor, each reaching through its wall, that leave one
    opening of width gap around the sideways offset gap_centre."""
    w = c.width_at(s) / 2 + 180
    return [bar(c, s, -w, gap_centre - gap / 2, thickness), bar(c, s, gap_centre + gap / 2, w, thickness)]


def scatter(c, s0, s1, count, rng, rmin=110, rmax=170, wall_room=280, spacing=330, keep_clear=()):
    """Pebbles dropped at random between s0 and s1 with room between them and the walls;
    keep_clear lists (x, y, radius) circles that stay empty."""
    placed = []
    for _ in range(20000):
        if len(placed) == count:
            break
        s = rng.uniform(s0, s1)
        r = rng.uniform(rmin, rmax)
        half = c.width_at(s) / 2 - r * 1.2 - wall_room
        if half <= 0:
            continue
        x, y = c.point(s, rng.uniform(-half, half))
        if any(math.hypot(x - px, y - py) < (r + pr) * 1.2 + spacing for px, py, pr in placed):
            continue
        if any(math.hypot(x - px, y - py) < r * 1.2 + pr for px, py, pr in keep_clear):
            continue
        placed.append((x, y, r))
    return [blob(x, y, r, rng, angle=rng.uniform(0, math.pi)) for x, y, r in placed]


def scatter_in(ring_outline, count, rng, rmin, rmax, wall_room=300, spacing=340, keep_clear=()):
    """Pebbles dropped at random inside a free-form arena."""
    from geometry import EdgeIndex, point_in_ring
    ring = ring_outline.flatten(CURVE_RESOLUTION)
    walls = EdgeIndex(ring, cell=700.0)
    xs, ys = [p[0] for p in ring], [p[1] for p in ring]
    placed = []
    for _ in range(20000):
        if len(placed) == count:
            break
        x, y = rng.uniform(min(xs), max(xs)), rng.uniform(min(ys), max(ys))
        r = rng.uniform(rmin, rmax)
        if not point_in_ring((x, y), ring):
            continue
        if walls.distance((x, y), r * 1.2 + wall_room) < r * 1.2 + wall_room:
            continue
        if any(math.hypot(x - px, y - py) < (r + pr) * 1.2 + spacing for px, py, pr in placed):
            continue
        if any(math.hypot(x - px, y - py) < r * 1.2 + pr for px, py, pr in keep_clear):
            continue
        placed.append((x, y, r))
    return [blob(x, y, r, rng, lumps=8, angle=rng.uniform(0, math.pi)) for x, y, r in placed]


def flag(c, s, side, tip, thickness=180):
    """A bar from one wall (side +1: the left one) reaching across to the sideways offset
    tip; it starts beyond the wall, so it leaves no gap there."""
    root = side * (c.width_at(s) / 2 + 180)
    return bar(c, s, root, tip, thickness)


def slalom_flags(c, s0, s1, spacing, past_centre=70, first=1, thickness=180):
    """Flags from alternate walls, each reaching past_centre beyond the centre line, so
    the player has to weave from one side of the corridor to the other."""
    out, k, s = [], 0, s0
    while s <= s1 + 1e-6:
        side = first if k % 2 == 0 else -first
        out.append(flag(c, s, side, -side * past_centre, thickness))
        s += spacing
        k += 1
    return out


def slalom_posts(c, s0, s1, spacing, lateral, radius, first=1):
    out, k, s = [], 0, s0
    while s <= s1 + 1e-6:
        out.append(post(c, s, lateral * (first if k % 2 == 0 else -first), radius))
        s += spacing
        k += 1
    return out


class LevelDesign:
    """One catalogue entry: the file name (without .svg), a working title for this file
    and the function that designs it, or None for a level drawn by hand."""

    def __init__(self, file, title, build):
        self.file, self.title, self.build = file, title, build
        self.level_name = None


# --- stage 1: Windmill Meadow — wide corridors, gentle curves, a few pebbles -----------------
def l1_1():
    c = Course(0, 0, 0, 1000)
    c.straight(1200).left(60, 1600).straight(600).right(60, 1600).straight(1300)
    return Level(c)


def l1_2():
    c = Course(0, 0, 0, 950)
    c.straight(900).left(70, 1400).right(140, 1400).left(70, 1400).straight(1100)
    return Level(c)


def l1_3():
    c = Course(0, 0, 0, 950)
    c.straight(2600).left(180, 1000).straight(2700)
    return Level(c)


def l1_4():
    rng = random.Random(14)
    c = Course(0, 0, 0, 1000)
    c.straight(1700).right(90, 1300).mark('b').straight(1400).left(90, 1300).mark('c').straight(1900)
    obstacles = [pebble(c, 1000, 60, 150, rng), pebble(c, c.marks['b'] + 700, -60, 150, rng),
                 pebble(c, c.marks['c'] + 800, 60, 150, rng)]
    return Level(c, obstacles=obstacles)


def l1_5():
    rng = random.Random(15)
    c = Course(0, 0, 0, 900)
    c.straight(1000).left(70, 800).mark('a').right(140, 800).mark('m').left(140, 800).right(70, 800).mark('e')
    c.straight(1500)
    obstacles = [pebble(c, c.marks['a'] + 200, 0, 130, rng), pebble(c, c.marks['m'] + 50, 0, 140, rng),
                 pebble(c, c.marks['e'] + 500, 60, 130, rng)]
    return Level(c, obstacles=obstacles)


def l1_6():
    rng = random.Random(16)
    c = Course(0, 0, 0, 900)
    c.straight(3300).left(180, 850).mark('b').straight(3300).right(180, 850).mark('c').straight(3400)
    obstacles = [pebble(c, 1700, 50, 140, rng), pebble(c, c.marks['b'] + 1650, -50, 140, rng),
                 pebble(c, c.marks['c'] + 1700, 50, 140, rng)]
    return Level(c, obstacles=obstacles)


# --- stage 2: Forest Paths — tighter turns, hairpins, a spiral --------------------------------
def l2_1():
    pts = [(0, 0), (1300, 1900), (2600, 0), (3900, 1900), (5200, 0), (6500, 1900), (7800, 1900)]
    return Level(waypoint_course(pts, 800, 600))


def l2_2():
    c = Course(0, 0, 0, 800)
    c.straight(2400).left(180, 650).straight(2400).right(180, 650).straight(2400).left(180, 650).straight(2500)
    return Level(c)


def l2_3():
    pts = [(0, 0), (1800, 600), (2400, 2300), (4100, 2700), (5300, 1300), (4700, -500), (6400, -1300), (8200, -500)]
    return Level(waypoint_course(pts, 900, 700, widths={2: 800, 5: 760}))


def l2_4():
    # A mountain road: hairpins of 165 degrees, so that every other leg climbs.
    c = Course(0, 0, 0, 800)
    c.straight(3000).left(165, 560).straight(2600).right(165, 560).straight(2600).left(165, 560)
    c.straight(2600).right(165, 560).straight(2800)
    return Level(c)


def l2_5():
    pts = [(0, 0), (4400, 0), (4400, 4400), (1300, 4400), (1300, 1300), (3100, 1300), (3100, 3150)]
    return Level(waypoint_course(pts, 800, 550))


def l2_6():
    pts = [(0, 0), (2800, -500), (5200, 500), (7800, 0), (8300, 2600), (6600, 4300), (7900, 6400),
           (5600, 8000), (3000, 7100), (1700, 4700), (3900, 3200)]
    return Level(waypoint_course(pts, 820, 650))


# --- stage 3: Lighthouse Bay — slaloms, pebble fields and gates --------------------------------------
def l3_1():
    c = Course(0, 0, 0, 1100)
    c.straight(7600)
    return Level(c, attached=slalom_flags(c, 1600, 6200, 1150))


def l3_2():
    rng = random.Random(32)
    c = Course(0, 0, 0, 1500)
    c.straight(1700).left(180, 1800).straight(1700)
    start, finish = c.point(0), c.point(c.length - 320)
    return Level(c, obstacles=scatter(c, 900, c.length - 900, 30, rng, wall_room=200, spacing=270,
                                      keep_clear=[start + (500,), finish + (500,)]))


def l3_3():
    pts = [(0, 0), (2200, 0), (3400, 1800), (5200, 1800), (6400, 0), (8400, 0)]
    c = waypoint_course(pts, 1100, 900)
    m = [c.marks['leg%d' % i] for i in range(5)]
    flags = [flag(c, 1300, 1, -70), flag(c, m[1] - 400, -1, 70), flag(c, m[1] + 500, 1, -70),
             flag(c, m[2] - 300, -1, 70), flag(c, m[2] + 900, 1, -70), flag(c, m[3] + 200, -1, 70),
             flag(c, m[4] - 500, 1, -70), flag(c, m[4] + 700, -1, 70)]
    return Level(c, attached=flags)


def l3_4():
    pts = [(0, 0), (4200, 0), (5600, 2000), (1400, 2000)]
    c = waypoint_course(pts, 1000, 900)
    walls = []
    for s, g in ((1300, 250), (2400, -250), (3500, 250)):
        walls += gate(c, s, g)
    for k, g in enumerate((-250, 250, -250)):
        walls += gate(c, c.marks['leg2'] + 700 + 1100 * k, g)
    return Level(c, attached=walls)


def l3_5():
    rng = random.Random(35)
    arena = closed_spline([(-3800, 0), (-3300, -1700), (-1500, -2200), (600, -1500), (2400, -2300),
                           (4000, -1300), (3900, 900), (2300, 1900), (200, 1300), (-1600, 2200),
                           (-3400, 1500)])
    start, finish = (-3100, 0), (3200, -200)
    # Two big stones on the straight line from start to finish, so that no line is free.
    rocks = [(-1000, -60, 330), (1100, -140, 330)]
    obstacles = [blob(x, y, r, rng, lumps=9, wobble=0.12) for x, y, r in rocks]
    obstacles += scatter_in(arena, 40, rng, 120, 210, wall_room=230, spacing=260,
                            keep_clear=[start + (550,), finish + (550,)] + [(x, y, r + 330) for x, y, r in rocks])
    return Level(track=arena, start=start, heading=0, finish=finish, obstacles=obstacles)


def l3_6():
    c = Course(0, 0, 0, 1100)
    c.straight(3200).left(180, 850).mark('b').straight(3200).right(180, 850).mark('c').straight(3300)
    flags = slalom_flags(c, 1000, 2700, 850)
    flags += slalom_flags(c, c.marks['b'] + 700, c.marks['b'] + 2600, 950, first=-1)
    flags += slalom_flags(c, c.marks['c'] + 700, c.marks['c'] + 2500, 900)
    return Level(c, attached=flags)


# --- stage 4: Mountain Passes — pinches, tight bends, narrow gaps ------------------------------
def l4_1():
    pts = [(0, 0), (3400, 0), (4400, 2000), (1000, 2900), (2800, 4700), (7000, 4700)]
    c = waypoint_course(pts, 850, 700, pinches={0: [(0.5, 380)], 2: [(0.5, 350)], 4: [(0.3, 340), (0.75, 330)]})
    return Level(c)


def l4_2():
    pts = [(0, 0)]
    for k in range(4):
        x0, y0 = pts[-1]
        pts.append((x0 + 1900, y0))
        pts.append((x0 + 1900 - 850, y0 + 1472))
    pts.append((pts[-1][0] + 1900, pts[-1][1]))
    return Level(waypoint_course(pts, 720, 420))


def l4_3():
    pts = [(0, 0), (4800, 0), (6000, 1700), (1500, 1700), (300, 3400), (5000, 3400)]
    c = waypoint_course(pts, 900, 800)
    walls = []
    for leg, first in ((0, 1), (2, -1), (4, 1)):
        s0 = c.marks['leg%d' % leg]
        for k in range(3):
            s = s0 + 1000 + 1050 * k
            if s < c.marks['leg%d' % (leg + 1)] - 700 if leg < 4 else s < c.length - 1300:
                walls += gate(c, s, 220 * first * (1 if k % 2 == 0 else -1), gap=320)
    return Level(c, attached=walls)


def l4_4():
    pts = [(0, 0), (2600, 0), (3800, 1400), (2800, 2900), (4200, 4300), (6600, 3900), (7600, 2000), (8800, 2000)]
    c = waypoint_course(pts, 760, 600)
    marks = [c.marks['leg%d' % i] for i in range(7)]
    posts = [post(c, marks[0] + 800, 0, 110), post(c, marks[0] + 1500, 40, 110), post(c, marks[0] + 2200, -40, 110),
             post(c, marks[1] + 500, 0, 110), post(c, marks[2] + 300, 40, 110), post(c, marks[2] + 1000, -40, 110),
             post(c, marks[3] + 700, 0, 110), post(c, marks[4] + 600, -40, 110),
             post(c, marks[4] + 1300, 40, 110), post(c, marks[4] + 2000, -40, 110), post(c, marks[5] + 700, 0, 110)]
    return Level(c, obstacles=posts)


def l4_5():
    arena = rounded_box(0, 0, 8600, 4600, 0, corner=1100)
    walls = []
    # Walls from the floor and the ceiling in turn, each leaving 1050 open at its far end.
    for k, x in enumerate((-2800, -1400, 0, 1400, 2800)):
        walls.append(rounded_box(x, -650 if k % 2 == 0 else 650, 180, 3800, 0))
    return Level(track=arena, start=(-3700, -1200), heading=90, finish=(3600, 1300), attached=walls)


def l4_6():
    pts = [(0, 0), (4600, 0), (4600, 4600), (0, 4600), (0, 1150), (3450, 1150), (3450, 3450), (1150, 3450),
           (1150, 2300), (2400, 2300)]
    c = waypoint_course(pts, 760, 450, pinches={1: [(0.5, 340)], 3: [(0.5, 330)], 5: [(0.5, 320)]})
    return Level(c)


# --- stage 5: City Lights — long boost straights and everything at once --------------------------
def l5_1():
    rng = random.Random(51)
    c = Course(0, 0, 45, 900)
    c.straight(8000).left(180, 760).mark('b').straight(7800)
    obstacles = [pebble(c, c.marks['b'] + 2200, 60, 140, rng), pebble(c, c.marks['b'] + 4400, -60, 140, rng),
                 pebble(c, c.marks['b'] + 6200, 60, 140, rng)]
    return Level(c, obstacles=obstacles)


def l5_2():
    pts = [(0, 0), (7600, 0), (7600, 2600), (0, 2600), (0, 5000), (6000, 5000)]
    c = waypoint_course(pts, 1000, 900)
    flags = []
    for leg in (0, 2, 4):
        s0 = c.marks['leg%d' % leg]
        flags += slalom_flags(c, s0 + 1500, s0 + (5200 if leg < 4 else 3800), 1850, past_centre=60,
                              first=1 if leg != 2 else -1)
    return Level(c, attached=flags)


def l5_3():
    c = Course(0, 0, 0, 850)
    c.straight(5000).left(180, 650).straight(1800).straight(300, 360).straight(220).straight(300, 850)
    c.straight(2380).right(180, 650).straight(2300).straight(300, 340).straight(220).straight(300, 850)
    c.straight(1880).left(180, 650).straight(5100)
    return Level(c)


def l5_4():
    pts = [(0, 0), (8000, 0), (8000, 2400), (500, 2400), (500, 4800), (7000, 4800)]
    c = waypoint_course(pts, 950, 900)
    walls = []
    for leg, spots in ((0, ((2500, 260), (4600, -260))), (2, ((2000, -260), (3300, 260), (4600, -260))),
                       (4, ((1800, 260), (3600, -260)))):
        for s, g in spots:
            walls += gate(c, c.marks['leg%d' % leg] + s, g, gap=380)
    return Level(c, attached=walls)


def l5_5():
    rng = random.Random(55)
    arena = closed_spline([(-4300, -300), (-3600, -2400), (-1200, -2900), (1400, -2300), (3600, -3000),
                           (4500, -1000), (4000, 1500), (2200, 2900), (-300, 2300), (-2500, 3000),
                           (-4100, 1800)])
    start, finish = (-3600, -300), (3500, 0)
    rocks = [(-1300, -220, 420), (1150, -90, 420)]
    obstacles = [blob(x, y, r, rng, lumps=9, wobble=0.15) for x, y, r in rocks]
    obstacles += scatter_in(arena, 40, rng, 140, 330, wall_room=250, spacing=260,
                            keep_clear=[start + (600,), finish + (600,)] + [(x, y, r + 330) for x, y, r in rocks])
    return Level(track=arena, start=start, heading=0, finish=finish, obstacles=obstacles)


def l5_6():
    # A whirlpool: half circles of shrinking radius, each loop 1200 inside the last.
    rng = random.Random(56)
    c = Course(0, 0, 0, 800)
    c.straight(1500)
    for r in (2700, 2100, 1500, 900):
        c.left(180, r).mark('r%d' % r)
    c.straight(450)
    obstacles = [pebble(c, 1500 + math.pi * 2700 * f, lat, 110, rng)
                 for f, lat in ((0.25, 40), (0.5, -40), (0.75, 40))]
    obstacles += [pebble(c, c.marks["r2700"] + math.pi * 2100 * f, lat, 110, rng) for f, lat in ((0.3, -40), (0.7, 40))]
    obstacles += [pebble(c, c.marks['r2100'] + math.pi * 1500 * 0.5, 0, 120, rng)]
    return Level(c, obstacles=obstacles)


def l5_7():
    rng = random.Random(57)
    pts = [(0, 0), (3800, 0), (5000, 1600), (3600, 3000), (4800, 4500), (8600, 4500), (8600, 6800), (2000, 6800)]
    c = waypoint_course(pts, 880, 620, pinches={0: [(0.6, 340)], 4: [(0.35, 330)]})
    obstacles = [pebble(c, c.marks['leg2'] + 500, 0, 120, rng)]
    walls = gate(c, c.marks['leg4'] + 2900, 230, gap=320)
    walls += slalom_flags(c, c.marks['leg6'] + 1200, c.marks['leg6'] + 4600, 850)
    return Level(c, obstacles=obstacles, attached=walls)


def l5_8():
    rng = random.Random(58)
    pts = [(0, 0), (7000, 0), (8600, 1500), (7200, 3000), (1500, 3000), (300, 4500), (1500, 6000),
           (5200, 6000), (6300, 7600), (9000, 7600)]
    c = waypoint_course(pts, 900, 700, pinches={3: [(0.25, 340)], 6: [(0.5, 330)]})
    obstacles = [pebble(c, c.marks['leg2'] + 300, 0, 120, rng), pebble(c, c.marks['leg5'] + 500, 0, 120, rng)]
    obstacles += slalom_posts(c, c.marks['leg8'] + 600, c.marks['leg8'] + 1200, 600, 0, 120)
    walls = slalom_flags(c, c.marks['leg0'] + 1800, c.marks['leg0'] + 5400, 1200)
    for k, g in enumerate((250, -250, 250)):
        walls += gate(c, c.marks['leg3'] + 2600 + 1000 * k, g, gap=340)
    return Level(c, obstacles=obstacles, attached=walls)


STAGES = [
    dict(name='Stage1', color=(66, 148, 74), levels=[
        LevelDesign('Level1', 'Warm-up', l1_1), LevelDesign('Level2', 'Wave', l1_2), LevelDesign('Level3', 'Turnaround', l1_3),
        LevelDesign('Level4', 'Pebbles', l1_4), LevelDesign('Level5', 'Chicanes', l1_5), LevelDesign('Level6', 'Long Way Round', l1_6)]),
    dict(name='Stage2', color=(56, 96, 178), levels=[
        LevelDesign('Level1', 'Zigzag', l2_1), LevelDesign('Level2', 'Hairpins', l2_2), LevelDesign('Level3', 'Meander', l2_3),
        LevelDesign('Level4', 'Switchback', l2_4), LevelDesign('Level5', 'Snail', l2_5), LevelDesign('Level6', 'Grand Tour', l2_6)]),
    dict(name='Stage3', color=(200, 96, 30), levels=[
        LevelDesign('Level1', 'First Slalom', l3_1), LevelDesign('Level2', 'Pebble Garden', l3_2),
        LevelDesign('Level3', 'Bending Posts', l3_3), LevelDesign('Level4', 'Gates', l3_4),
        LevelDesign('Level5', 'Stepping Stones', l3_5), LevelDesign('Level6', 'Grand Slalom', l3_6)]),
    dict(name='Stage4', color=(118, 84, 178), levels=[
        LevelDesign('Level1', 'Needles', l4_1), LevelDesign('Level2', 'Tight Bends', l4_2), LevelDesign('Level3', 'Offset Gates', l4_3),
        LevelDesign('Level4', 'Needle Slalom', l4_4), LevelDesign('Level5', 'Labyrinth', l4_5), LevelDesign('Level6', 'Corkscrew', l4_6)]),
    dict(name='Stage5', color=(192, 52, 112), levels=[
        LevelDesign('Level1', 'Long Straight', l5_1), LevelDesign('Level2', 'Speed Slalom', l5_2),
        LevelDesign('Level3', 'Boost Serpentine', l5_3), LevelDesign('Level4', 'Gatecrasher', l5_4),
        LevelDesign('Level5', 'Ink Blots', l5_5), LevelDesign('Level6', 'Maelstrom', l5_6),
        LevelDesign('Level7', 'Storm Front', l5_7), LevelDesign('Level8', 'Inkstride', l5_8)]),
]


def catalogue():
    return [dict(name='World1', stages=STAGES)]
