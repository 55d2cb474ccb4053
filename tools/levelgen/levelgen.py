#!/usr/bin/env python3
"""Builds the level catalogue: assets/Configuration.xml and every generated level file
under assets/Levels/, from the designs in designs.py.

    python3 tools/levelgen/levelgen.py               # check and write everything
    python3 tools/levelgen/levelgen.py --only 3-2    # check and write one level
    python3 tools/levelgen/levelgen.py --check       # check only, write nothing
    python3 tools/levelgen/levelgen.py --preview DIR # also write PNG previews (rsvg-convert)

Every level is checked before it is written: the outlines must be simple rings inside the
background square, obstacles must lie inside the track with room around them, and a
simulated player steering at the game's turn rate must be able to reach the finish
(see reach.py). The star times come from the level driver's fastest finish of each level, measured
with driver_times.py into driver_times.txt; a level not measured yet gets them from the simulation.
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # keep the source folder clean

import designs  # noqa: E402
from geometry import (EdgeIndex, point_in_ring, ring_distance, ring_gap, self_intersections)  # noqa: E402
from reach import FreeSpace, fastest_route  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
ASSETS = os.path.join(ROOT, 'assets')

BACKGROUND_HALF = 5625.0    # the procedural background covers -5625 ... 5625 on both axes
LEVEL_HALF_LIMIT = 5000.0   # keep the walls well inside it: the camera looks ~1100 units ahead
FINISH_RADIUS = 200.0       # fixed by the game's finish body
PLAYER_RADIUS = 50.0        # the collision circle is 45 % of the 96-unit character art: 43
CLEARANCE = PLAYER_RADIUS + 20.0
MIN_GAP = 200.0             # narrowest opening between two walls that we draw on purpose
DESIGN_WIDTH, DESIGN_HEIGHT = 1280.0, 720.0
DRIVER_TIMES = os.path.join(HERE, 'driver_times.txt')
THREE_STAR_FACTOR = 1.15    # of the driver's fastest finish (docs/levels.md)
TWO_STAR_FACTOR = 1.6


class LevelError(Exception):
    pass


def fmt(v):
    """A plain decimal with at most two places (the level reader takes no exponents)."""
    s = ('%.2f' % v).rstrip('0').rstrip('.')
    return '0' if s == '-0' else s


def pt(p):
    return '%s,%s' % (fmt(p[0]), fmt(designs.DOCUMENT_HEIGHT - p[1]))


def path_data(outline):
    parts = ['M', pt(outline.start)]
    pieces = list(outline.pieces)
    if pieces and pieces[-1][0] == 'L' and math.hypot(pieces[-1][1][0] - outline.start[0],
                                                      pieces[-1][1][1] - outline.start[1]) < 1e-6:
        pieces.pop()  # "Z" closes the ring
    last = None
    for piece in pieces:
        if piece[0] != last:
            parts.append(piece[0])
            last = piece[0]
        parts.extend(pt(p) for p in piece[1:])
    parts.append('Z')
    return ' '.join(parts)


def round_up(v, step=0.5):
    return math.ceil(v / step - 1e-9) * step


def boosted_time(length, dt=1.0 / 60, press_again_at=50.0):
    """Seconds to cover length with the boost held until the bar runs out and pressed
    again once it has refilled to press_again_at percent, as the game layer and the
    player update speed and bar. (Rapid tapping at an empty bar is faster still.)"""
    bar, boosting, boost, travelled, t = 100.0, True, 0.0, 0.0, 0.0
    full = designs.BOOST_SPEED
    while travelled < length:
        if boosting and bar > 5:
            bar = max(0.0, bar - 25 * dt)
        else:
            boosting = False
        if not boosting:
            bar = min(100.0, bar + 40 * dt)
            boosting = bar >= press_again_at  # the finger presses again
        if boosting:
            boost = min(full, boost + full * designs.BOOST_ACCELERATION * dt)
        else:
            boost = max(0.0, boost - full * designs.BOOST_DEACCELERATION * dt)
        travelled += (designs.BASE_SPEED + boost) * dt
        t += dt
    return t


def path_length(path):
    return sum(math.hypot(path[i + 1][0] - path[i][0], path[i + 1][1] - path[i][1]) for i in range(len(path) - 1))


def load_driver_times():
    """Level name -> the level driver's fastest finish in seconds, from driver_times.txt."""
    times = {}
    if os.path.exists(DRIVER_TIMES):
        with open(DRIVER_TIMES, encoding='utf-8') as f:
            for line in f:
                fields = line.split('#', 1)[0].split()
                if len(fields) == 2:
                    times[fields[0]] = float(fields[1])
    return times


def driver_star_times(driver):
    """Three stars within 15 % of the driver's fastest finish, two within 60 % (and a second more than
    three), both rounded up to half seconds."""
    three = round_up(driver * THREE_STAR_FACTOR)
    two = max(three + 1.0, round_up(driver * TWO_STAR_FACTOR))
    return three, two


def star_times(t_base, boost_route, base_route):
    """Two stars: the base-speed optimum plus a fifth for a careful, imperfect line and a
    second for the start. Three stars: the route found at the average boosted speed,
    driven with the boost held until the bar runs out and pressed again at half a bar,
    plus a tenth; where no boosted route exists the base route with a fifth of slack."""
    two = round_up(t_base * 1.2 + 1.0)
    if boost_route:
        three = round_up(boosted_time(path_length(boost_route)) * 1.1)
    else:
        three = round_up(boosted_time(path_length(base_route)) * 1.2)
    three = min(three, two - 1.0)
    return three, two


def build_level(stage_index, level_index, design, driver_times):
    name = '%d-%d' % (stage_index + 1, level_index + 1)
    try:
        level = design.build()
    except ValueError as e:
        raise LevelError('%s: %s' % (name, e))
    level.centre()
    track = level.track.flatten(designs.CURVE_RESOLUTION)
    holes = [o.flatten(designs.CURVE_RESOLUTION) for o in level.obstacles]
    walls = [o.flatten(designs.CURVE_RESOLUTION) for o in level.attached]

    # --- shape checks ---------------------------------------------------------------
    problems = []
    for p in level.track.control_points() + [q for o in level.obstacles + level.attached for q in o.control_points()]:
        if abs(p[0]) > LEVEL_HALF_LIMIT or abs(p[1]) > LEVEL_HALF_LIMIT:
            problems.append('point %.0f,%.0f outside +-%.0f' % (p[0], p[1], LEVEL_HALF_LIMIT))
            break
    crossings = self_intersections(track)
    if crossings:
        a = track[crossings[0][0]]
        problems.append('track outline crosses itself near %.0f,%.0f' % a)
    if level.min_width is not None and level.min_width < designs.MIN_CORRIDOR_WIDTH:
        problems.append('corridor %.0f wide, narrower than %.0f' % (level.min_width, designs.MIN_CORRIDOR_WIDTH))
    for i, hole in enumerate(holes):
        if self_intersections(hole):
            problems.append('obstacle %d crosses itself' % i)
        if not all(point_in_ring(p, track) for p in hole):
            problems.append('obstacle %d is not inside the track (near %.0f,%.0f)' % ((i,) + hole[0]))
    for i, wall in enumerate(walls):
        # An obstacle reaching through the wall must cross it exactly twice, so that the
        # track keeps one clean notch and the obstacle does not reach another part of it.
        inside = [point_in_ring(p, track) for p in wall]
        changes = sum(1 for k in range(len(inside)) if inside[k] != inside[k - 1])
        if self_intersections(wall) or changes != 2:
            problems.append('wall obstacle %d must cross the track wall once (near %.0f,%.0f)' % ((i,) + wall[0]))
    if not problems:
        track_edges = EdgeIndex(track)
        for i, hole in enumerate(holes):
            gap = ring_gap(hole, track_edges, MIN_GAP)
            if gap < MIN_GAP:
                problems.append('obstacle %d is %.0f from the wall (near %.0f,%.0f)' % ((i, gap) + hole[0]))
        every = holes + walls
        for i in range(len(every)):
            for j in range(i):
                gap = ring_distance(every[i], every[j], enough=MIN_GAP)
                if gap < MIN_GAP:
                    problems.append('obstacles %d and %d are %.0f apart (near %.0f,%.0f)' % ((j, i, gap) + every[i][0]))
    if problems:
        raise LevelError('%s: %s' % (name, '; '.join(problems)))

    # --- reachability and times ---------------------------------------------------------
    space = FreeSpace(track, holes + walls, CLEARANCE)
    start_room = space.clearance_at(*level.start)
    finish_room = space.clearance_at(*level.finish)
    if start_room < 150:
        raise LevelError('%s: start only %.0f from a wall' % (name, start_room))
    if finish_room < FINISH_RADIUS + 60:
        raise LevelError('%s: finish circle only %.0f from a wall' % (name, finish_room - FINISH_RADIUS))
    reach = FINISH_RADIUS + PLAYER_RADIUS - 5
    geo = space.geodesic_from(*level.finish)
    t0 = time.time()
    t_base, route = fastest_route(space, level.start, math.radians(level.heading), level.finish, reach,
                                  designs.BASE_SPEED, designs.ROTATION_SPEED, geo=geo)
    if t_base is None:
        raise LevelError('%s: no route to the finish at base speed' % name)
    full = designs.BASE_SPEED + designs.BOOST_SPEED * designs.BOOST_DUTY
    t_boost, boost_route = fastest_route(space, level.start, math.radians(level.heading), level.finish, reach,
                                         full, designs.ROTATION_SPEED, geo=geo)
    if name in driver_times:
        three, two = driver_star_times(driver_times[name])
    else:
        three, two = star_times(t_base, boost_route, route)
    t_boost = t_boost or float('nan')

    xs = [p[0] for p in track]
    ys = [p[1] for p in track]
    half_w = max(abs(min(xs)), abs(max(xs)))
    half_h = max(abs(min(ys)), abs(max(ys)))
    zoom = 0.9 * min(DESIGN_WIDTH / (2 * half_w), DESIGN_HEIGHT / (2 * half_h))
    info = dict(name=name, t_base=t_base, t_boost=t_boost, three=three, two=two, zoom=zoom,
                route=route, boost_route=boost_route, length=level.length, obstacles=len(holes) + len(walls),
                width=(max(xs) - min(xs), max(ys) - min(ys)), min_width=level.min_width,
                search_seconds=time.time() - t0)
    print('%5.1fs ' % info['search_seconds'], end='')
    print('%-4s %-16s route %5.1f s (boost %5.1f s)  stars %5.1f / %5.1f  size %5.0f x %5.0f  %2d obstacles'
          '  zoom %.3f' % (name, design.title, t_base, t_boost, three, two, info['width'][0], info['width'][1],
                           info['obstacles'], zoom), flush=True)
    return level, info


def svg_document(level, info, preview=False):
    H = designs.DOCUMENT_HEIGHT
    vb_y = H - BACKGROUND_HALF
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%d %d %d %d">'
           % (2 * BACKGROUND_HALF, H, -BACKGROUND_HALF, vb_y, 2 * BACKGROUND_HALF, 2 * BACKGROUND_HALF),
           '  <title>Level %s</title>' % info['name'],
           '  <rect x="%d" y="%d" width="%d" height="%d" fill="#f4ecdc"/>'
           % (-BACKGROUND_HALF, vb_y, 2 * BACKGROUND_HALF, 2 * BACKGROUND_HALF)
           if preview else None,
           '  <g id="track">',
           '    <entity type="track"/>',
           '    <path fill="#d8d2c6" stroke="#6f6657" stroke-width="14" d="%s"/>' % path_data(level.track),
           '    <game x="%s" y="%s" startRotation="%s" levelFinishZoom="%s" levelFinishX="%s" levelFinishY="%s"'
           ' timeForThreeStars="%s" timeForTwoStars="%s"/>'
           % (fmt(level.start[0]), fmt(level.start[1]), fmt(-level.heading), '%.4f' % info['zoom'],
              fmt(level.finish[0]), fmt(level.finish[1]), fmt(info['three']), fmt(info['two'])),
           '  </g>',
           '  <g id="obstacles">',
           '    <entity type="obstacle"/>']
    out = [line for line in out if line is not None]
    for o in level.obstacles + level.attached:
        out.append('    <path fill="#f4ecdc" stroke="#6f6657" stroke-width="14" d="%s"/>' % path_data(o))
    out.append('  </g>')
    # Markers for people looking at the drawing; the game reads no circles or polygons.
    sx, sy = level.start
    a = math.radians(level.heading)
    tip = (sx + 160 * math.cos(a), sy + 160 * math.sin(a))
    l = (sx + 70 * math.cos(a + 2.4), sy + 70 * math.sin(a + 2.4))
    r = (sx + 70 * math.cos(a - 2.4), sy + 70 * math.sin(a - 2.4))
    out += ['  <g id="markers">',
            '    <circle cx="%s" cy="%s" r="%d" fill="none" stroke="#c0392b" stroke-width="20"/>'
            % (fmt(level.finish[0]), fmt(H - level.finish[1]), FINISH_RADIUS),
            '    <polygon fill="#2e76b4" points="%s %s %s"/>' % (pt(tip), pt(l), pt(r))]
    if preview:
        for route, colour in ((info['route'], '#2e9e55'), (info['boost_route'], '#8e44ad')):
            if route:
                out.append('    <polyline fill="none" stroke="%s" stroke-width="12" stroke-dasharray="40 30" '
                           'points="%s"/>' % (colour, ' '.join(pt(p) for p in route)))
    out += ['  </g>', '</svg>', '']
    return '\n'.join(out)


def configuration_xml(stages):
    t = designs
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Written by tools/levelgen/levelgen.py from tools/levelgen/designs.py: change the values',
             '     there and regenerate (see docs/levels.md). -->',
             '<Config>']
    for element, value, why in t.TUNING:
        lines.append('    <!-- %s -->' % why)
        lines.append('    <%s>%s</%s>' % (element, value, element))
    for world in stages:
        lines.append('    <World name="%s">' % world['name'])
        for stage in world['stages']:
            r, g, b = stage['color']
            lines.append('        <Stage name="%s" r="%d" g="%d" b="%d">' % (stage['name'], r, g, b))
            for i, design in enumerate(stage['levels']):
                lines.append('            <Level name="%s">%s</Level>' % (design.level_name, design.file))
            lines.append('        </Stage>')
        lines.append('    </World>')
    lines.append('</Config>')
    lines.append('')
    return '\n'.join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--only', help='one level, e.g. 3-2')
    parser.add_argument('--check', action='store_true', help='check only, write nothing')
    parser.add_argument('--preview', metavar='DIR', help='write PNG previews with the found routes to DIR')
    args = parser.parse_args()

    catalogue = designs.catalogue()
    driver_times = load_driver_times()
    failures = 0
    for world in catalogue:
        for si, stage in enumerate(world['stages']):
            for li, design in enumerate(stage['levels']):
                design.level_name = '%d-%d' % (si + 1, li + 1)
                if args.only and args.only != design.level_name:
                    continue
                if design.build is None:
                    # Drawn by hand: only the catalogue entry is ours; tests/content checks the file.
                    path = os.path.join(ASSETS, 'Levels', world['name'], stage['name'], design.file + '.svg')
                    print('       %-4s %-16s drawn by hand%s' % (design.level_name, design.title,
                                                              '' if os.path.exists(path) else ': FILE MISSING'))
                    failures += 0 if os.path.exists(path) else 1
                    continue
                try:
                    level, info = build_level(si, li, design, driver_times)
                except (LevelError, ValueError) as e:
                    print('FAILED', e, flush=True)
                    failures += 1
                    continue
                if args.check:
                    continue
                folder = os.path.join(ASSETS, 'Levels', world['name'], stage['name'])
                os.makedirs(folder, exist_ok=True)
                with open(os.path.join(folder, design.file + '.svg'), 'w', encoding='utf-8') as f:
                    f.write(svg_document(level, info))
                if args.preview:
                    os.makedirs(args.preview, exist_ok=True)
                    svg = os.path.join(args.preview, design.level_name + '.svg')
                    with open(svg, 'w', encoding='utf-8') as f:
                        f.write(svg_document(level, info, preview=True))
                    if shutil.which('rsvg-convert'):
                        subprocess.run(['rsvg-convert', '-w', '900', '-o', svg[:-4] + '.png', svg], check=True)
    if failures:
        print('%d level(s) failed their checks; nothing was written for them' % failures)
        return 1
    if not args.check and not args.only:
        with open(os.path.join(ASSETS, 'Configuration.xml'), 'w', encoding='utf-8') as f:
            f.write(configuration_xml(catalogue))
    return 0


if __name__ == '__main__':
    sys.exit(main())
