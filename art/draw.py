#!/usr/bin/env python3
"""Draws every SVG source of the game's art into art/svg/ (run by scripts/build-assets).

art/svg/frames/NAME.svg becomes the sprite-sheet frame "NAME.png" (art/sheets/*.txt say which
sheet holds it); every other art/svg/PATH.svg becomes assets/PATH.png."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import draw_characters  # noqa: E402
import draw_scenes  # noqa: E402
import draw_ui  # noqa: E402


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "svg")
    drawings = {}
    for module in (draw_ui, draw_characters, draw_scenes):
        for name, text in module.everything().items():
            if name in drawings:
                raise SystemExit(f"draw.py: {name} is drawn twice")
            drawings[name] = text
    written = set()
    for name, text in sorted(drawings.items()):
        target = os.path.join(root, name + ".svg")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as out:
            out.write(text)
        written.add(os.path.normpath(target))
    # Drawings that are gone leave no stale source behind.
    for folder, _, files in os.walk(root):
        for file in files:
            full = os.path.normpath(os.path.join(folder, file))
            if full.endswith(".svg") and full not in written:
                os.remove(full)
    print(f"draw.py: {len(drawings)} drawings")


if __name__ == "__main__":
    main()
