#!/usr/bin/env python3
"""Writes assets/Shop/ShopContent.xml, the cosmetics catalogue, from the items drawn in
draw_characters.py, so that every catalogue entry names art that exists."""
import os
import sys
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import draw_characters as chars  # noqa: E402


def product(item_id, name, description, textures):
    lines = [f"            <ItemID>{escape(item_id)}</ItemID>", f"            <Name>{escape(name)}</Name>",
             f"            <Description>{escape(description)}</Description>"]
    lines += [f"            <{tag}>{escape(value)}</{tag}>" for tag, value in textures]
    return "        <Product>\n" + "\n".join(lines) + "\n        </Product>"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    players = [product(i, n, d, [("Player", f"Textures/Player/Players/{f}.png"),
                                 ("Color", f"Textures/Player/Colors/{f}.png")]) for f, i, n, d, _ in chars.SKINS]
    trails = [product(i, n, d, [("Trail", f"Textures/Player/Trails/{f}.png")]) for f, i, n, d, _ in chars.TRAILS]
    particles = [product(i, n, d, [("Particle", f"Textures/Player/Particles/{f}.png")])
                 for f, i, n, d, _ in chars.PARTICLES]
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            "<!-- The cosmetics catalogue. Written by art/shop.py (scripts/build-assets); edit the lists there. -->\n"
            "<Shop>\n"
            "    <Players>\n" + "\n".join(players) + "\n    </Players>\n"
            "    <Trails>\n" + "\n".join(trails) + "\n    </Trails>\n"
            "    <Particles>\n" + "\n".join(particles) + "\n    </Particles>\n"
            "</Shop>\n")
    target = os.path.join(root, "assets", "Shop", "ShopContent.xml")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
