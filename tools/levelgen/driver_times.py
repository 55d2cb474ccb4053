#!/usr/bin/env python3
"""Measures every catalogue level with the level driver and writes driver_times.txt, from which
levelgen.py sets the star times (see docs/levels.md):

    python3 tools/levelgen/driver_times.py --tool build/release/inkstride-level
    python3 tools/levelgen/levelgen.py

The driver plays each level through the game's own controls with every one of its settings and keeps
its fastest finish; a level it cannot finish stops the measurement.
"""

import argparse
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
ASSETS = os.path.join(ROOT, 'assets')
OUTPUT = os.path.join(HERE, 'driver_times.txt')
RESULT = re.compile(r'^(?P<file>.+\.svg): finished in (?P<time>[0-9.]+) s \((?P<settings>[^)]*)\)$')


def catalogue():
    """(level name, file path) of every level of Configuration.xml, in catalogue order."""
    root = ET.parse(os.path.join(ASSETS, 'Configuration.xml')).getroot()
    for world in root.findall('World'):
        for stage in world:
            for level in stage:
                path = os.path.join(ASSETS, 'Levels', world.get('name'), stage.get('name'), level.text + '.svg')
                yield level.get('name'), path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--tool', default=os.path.join(ROOT, 'build', 'release', 'inkstride-level'),
                        help='the inkstride-level program (a release build is much faster)')
    args = parser.parse_args()

    levels = list(catalogue())
    run = subprocess.run([args.tool, 'solve', '--assets', ASSETS] + [path for _, path in levels],
                         capture_output=True, text=True)
    found = {}
    for line in run.stdout.splitlines():
        m = RESULT.match(line)
        if m:
            found[os.path.realpath(m.group('file'))] = (float(m.group('time')), m.group('settings'))
    lines = ['# Fastest finish of the level driver (inkstride-level solve) per level, seconds; written by',
             '# driver_times.py, read by levelgen.py for the star times. Measure again after changing a level.']
    missing = []
    for name, path in levels:
        result = found.get(os.path.realpath(path))
        if result is None:
            missing.append(name)
            continue
        lines.append('%-4s %6.2f  # %s' % (name, result[0], result[1]))
    if missing or run.returncode != 0:
        sys.stdout.write(run.stdout)
        sys.stderr.write(run.stderr)
        print('the driver did not finish: %s' % ', '.join(missing) if missing else 'inkstride-level failed')
        return 1
    with open(OUTPUT, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    print('\n'.join(lines[2:]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
