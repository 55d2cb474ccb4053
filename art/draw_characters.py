"""The player's skins (art layer + tintable colour layer), trail stamps and particle textures.

Every skin faces right (+x), fits a 96 x 96 square and keeps its body inside the round sensor
of radius 43 that the game gives it. The colour layer is a white silhouette that the game tints;
the art layer holds outlines, shading and faces and lets the colour show through."""
import math

from draw_lib import INK, WHITE, circle, document, fmt, g, path, polygon, rounded_polygon_path, star_points

SIZE = 96


def _skin(silhouette, details, shade=True, outline=3.2):
    """Builds the art and colour documents of one skin from its silhouette (SVG shapes drawn in
    white) and its details (SVG drawn over the colour)."""
    clip = f'<clipPath id="body">{silhouette}</clipPath>'
    art = ""
    if shade:
        # Lower-right half in shadow, upper-left lit: the paper looks bent.
        art += g(circle(60, 78, 46, "#000", opacity="0.16") + circle(34, 22, 22, "#fff", opacity="0.28"),
                 clip_path="url(#body)")
    art += details
    outline_svg = g(silhouette, fill="none", stroke=INK, stroke_width=fmt(outline), stroke_linejoin="round")
    # The silhouette elements carry fill="#ffffff"; the outline copy replaces it with none.
    outline_svg = outline_svg.replace('fill="#ffffff"', 'fill="none"')
    art_doc = document(SIZE, SIZE, art + outline_svg, clip)
    colour_doc = document(SIZE, SIZE, silhouette)
    return art_doc, colour_doc


def _eyes(points, r=6.5, pupil=3.4, look=(2.2, 0)):
    out = ""
    for x, y in points:
        out += circle(x, y, r, WHITE, stroke=INK, stroke_width="2")
        out += circle(x + look[0], y + look[1], pupil, INK)
        out += circle(x + look[0] + 1.2, y + look[1] - 1.3, 1.1, WHITE)
    return out


def _cheeks(points):
    return "".join(circle(x, y, 4.5, "#ff6f7d", opacity="0.45") for x, y in points)


def drop():
    sil = path("M88,48 C88,70 71,86 50,86 C38,86 29,80 21,71 L6,48 L21,25 C29,16 38,10 50,10 C71,10 88,26 88,48 Z")
    details = _eyes([(68, 36), (68, 60)], r=7.5, pupil=4) + _cheeks([(78, 25), (78, 71)])
    details += path("M24,33 C32,26 40,22 48,21", "none", stroke="#fff", stroke_width="3", stroke_linecap="round",
                    opacity="0.7")
    return _skin(sil, details)


def fish():
    sil = (path("M86,48 C86,66 68,78 50,78 C38,78 28,71 22,62 L6,76 L10,48 L6,20 L22,34 C28,25 38,18 50,18 "
                "C68,18 86,30 86,48 Z") +
           path("M44,20 C48,10 58,8 64,12 L58,22 Z") + path("M44,76 C48,86 58,88 64,84 L58,74 Z"))
    stripes = g(path("M40,14 C34,30 34,66 40,82", "none", stroke="#000", stroke_width="6", opacity="0.18") +
                path("M54,12 C48,30 48,66 54,84", "none", stroke="#000", stroke_width="5", opacity="0.14"),
                clip_path="url(#body)")
    details = stripes + _eyes([(70, 36), (70, 60)], r=6.5, pupil=3.5)
    details += path("M84,44 Q88,48 84,52", "none", stroke=INK, stroke_width="2.4", stroke_linecap="round")
    return _skin(sil, details)


def bird():
    sil = (circle(48, 48, 32) + path(rounded_polygon_path([(78, 38), (94, 48), (78, 58)], 3)) +
           path("M40,18 C30,4 14,6 8,14 C20,16 26,22 30,26 Z") + path("M40,78 C30,92 14,90 8,82 C20,80 26,74 30,70 Z") +
           path("M18,40 L4,36 L10,48 L4,60 L18,56 Z"))
    details = (path(rounded_polygon_path([(78, 38), (94, 48), (78, 58)], 3), "#ffb020") +
               path("M80,48 L92,48", "none", stroke=INK, stroke_width="1.6") +
               _eyes([(66, 36), (66, 60)], r=6, pupil=3.2) +
               path("M22,32 C30,28 36,30 42,34", "none", stroke="#000", stroke_width="2.2", opacity="0.25",
                    stroke_linecap="round") +
               path("M22,64 C30,68 36,66 42,62", "none", stroke="#000", stroke_width="2.2", opacity="0.25",
                    stroke_linecap="round"))
    return _skin(sil, details)


def ladybug():
    sil = path("M76,48 C76,69 62,82 44,82 C24,82 10,67 10,48 C10,29 24,14 44,14 C62,14 76,27 76,48 Z")
    head = circle(78, 48, 14, INK) + _eyes([(82, 41), (82, 55)], r=4.2, pupil=2.2, look=(1.4, 0))
    antennae = (path("M86,38 C92,32 94,26 92,22", "none", stroke=INK, stroke_width="2.4", stroke_linecap="round") +
                path("M86,58 C92,64 94,70 92,74", "none", stroke=INK, stroke_width="2.4", stroke_linecap="round") +
                circle(92, 22, 3, INK) + circle(92, 74, 3, INK))
    spots = "".join(circle(x, y, r, INK, opacity="0.88") for x, y, r in
                    ((56, 30, 6.5), (56, 66, 6.5), (36, 26, 5.5), (36, 70, 5.5), (24, 40, 4.5), (24, 56, 4.5)))
    seam = path("M12,48 L76,48", "none", stroke=INK, stroke_width="2.6")
    details = g(spots, clip_path="url(#body)") + seam + antennae + head
    return _skin(sil, details)


def cat():
    sil = (circle(46, 48, 34) + path(rounded_polygon_path([(56, 18), (86, 10), (74, 36)], 5)) +
           path(rounded_polygon_path([(56, 78), (86, 86), (74, 60)], 5)))
    ears = (path(rounded_polygon_path([(62, 22), (80, 17), (72, 31)], 3), "#ff9aa8", opacity="0.8") +
            path(rounded_polygon_path([(62, 74), (80, 79), (72, 65)], 3), "#ff9aa8", opacity="0.8"))
    face = (_eyes([(64, 38), (64, 58)], r=6.5, pupil=3.6) +
            path(rounded_polygon_path([(80, 44), (80, 52), (85, 48)], 1.5), "#ff7d8e") +
            path("M76,40 L94,34 M77,44 L95,44 M76,56 L94,62 M77,52 L95,52", "none", stroke=INK, stroke_width="1.5",
                 stroke_linecap="round", opacity="0.8"))
    stripes = g(path("M20,30 L30,36 M16,44 L28,46 M16,54 L28,52 M20,66 L30,60", "none", stroke="#000",
                     stroke_width="4", opacity="0.16", stroke_linecap="round"), clip_path="url(#body)")
    return _skin(sil, stripes + ears + face)


def rocket():
    sil = (path("M94,48 C84,32 70,26 50,26 L20,26 C14,26 10,34 10,48 C10,62 14,70 20,70 L50,70 C70,70 84,64 94,48 Z") +
           path(rounded_polygon_path([(26, 26), (14, 6), (40, 26)], 3)) +
           path(rounded_polygon_path([(26, 70), (14, 90), (40, 70)], 3)))
    window = (circle(62, 48, 11, "#cfe9ff", stroke=INK, stroke_width="2.6") +
              path("M56,44 C58,40 62,39 65,40", "none", stroke="#fff", stroke_width="2.4", stroke_linecap="round") +
              circle(64, 50, 3, INK))
    bands = g(path("M34,20 L34,76", "none", stroke="#000", stroke_width="5", opacity="0.16") +
              path("M82,30 C86,40 86,56 82,66", "none", stroke="#e04848", stroke_width="7", opacity="0.8"),
              clip_path="url(#body)")
    return _skin(sil, bands + window)


def plane():
    sil = path(rounded_polygon_path([(94, 48), (8, 10), (26, 48), (8, 86)], 3))
    folds = (polygon([(94, 48), (26, 48), (8, 86)], "#000", opacity="0.14") +
             path("M94,48 L26,48", "none", stroke=INK, stroke_width="2", opacity="0.7") +
             path("M94,48 L40,30 M94,48 L40,66", "none", stroke="#000", stroke_width="1.4", opacity="0.25"))
    face = _eyes([(66, 42), (66, 54)], r=4.6, pupil=2.4, look=(1.4, 0))
    return _skin(sil, g(folds, clip_path="url(#body)") + face, shade=False)


def turtle():
    legs = "".join(f'<ellipse cx="{x}" cy="{y}" rx="9" ry="6" fill="#ffffff" transform="rotate({a} {x} {y})"/>'
                   for x, y, a in ((64, 18, -50), (64, 78, 50), (26, 20, 40), (26, 76, -40)))
    sil = (legs + circle(82, 48, 11) + path("M14,48 L4,44 L4,52 Z") + circle(44, 48, 30))
    shell = circle(44, 48, 30, "#000", opacity="0.12")
    hexes = ""
    for cx, cy in ((44, 48), (44, 28), (44, 68), (27, 38), (27, 58), (61, 38), (61, 58)):
        ptsh = [(cx + 9 * math.cos(math.radians(a)), cy + 9 * math.sin(math.radians(a))) for a in range(0, 360, 60)]
        hexes += polygon(ptsh, "none", stroke=INK, stroke_width="1.8", opacity="0.55", stroke_linejoin="round")
    details = g(shell + hexes, clip_path="url(#body)") + _eyes([(86, 43), (86, 53)], r=3.6, pupil=2, look=(1.2, 0))
    return _skin(sil, details)


def owl():
    sil = (circle(46, 48, 36) + path(rounded_polygon_path([(60, 18), (82, 8), (74, 30)], 4)) +
           path(rounded_polygon_path([(60, 78), (82, 88), (74, 66)], 4)))
    face = (circle(62, 35, 13, WHITE, stroke=INK, stroke_width="2") + circle(62, 61, 13, WHITE, stroke=INK,
                                                                            stroke_width="2") +
            circle(65, 36, 6.5, INK) + circle(65, 60, 6.5, INK) + circle(67, 33.5, 2, WHITE) + circle(67, 57.5, 2, WHITE) +
            path(rounded_polygon_path([(76, 44), (76, 52), (86, 48)], 2), "#ffb020", stroke=INK, stroke_width="1.4"))
    feathers = g("".join(path(f"M{x},{y} q6,6 12,0", "none", stroke="#000", stroke_width="2.2", opacity="0.2",
                              stroke_linecap="round") for x, y in
                         ((18, 36), (18, 50), (18, 64), (30, 30), (30, 44), (30, 58), (30, 72))),
                 clip_path="url(#body)")
    return _skin(sil, feathers + face)


def ufo():
    sil = circle(48, 48, 40)
    rim = circle(48, 48, 40, "none", stroke="#000", stroke_width="7", opacity="0.12")
    lights = "".join(circle(48 + 33 * math.cos(math.radians(a)), 48 + 33 * math.sin(math.radians(a)), 3.6,
                            ("#ffe066", "#7df0ff", "#ff8ad8")[i % 3], stroke=INK, stroke_width="1.2")
                     for i, a in enumerate(range(0, 360, 40)))
    dome = (circle(52, 48, 19, "#dff6ff", stroke=INK, stroke_width="2.4", opacity="0.95") +
            path("M40,40 C42,34 48,31 54,32", "none", stroke="#fff", stroke_width="3", stroke_linecap="round") +
            circle(58, 43, 3.2, INK) + circle(58, 53, 3.2, INK))
    return _skin(sil, g(rim, clip_path="url(#body)") + lights + dome)


SKINS = [
    # (file name, item id, name, description, drawing)
    ("default", "skin_inky", "Inky", "The drop of ink that started it all.", drop),
    ("fish", "skin_finn", "Finn", "Swims through every bend.", fish),
    ("bird", "skin_pip", "Pip", "A paper bird with a sunny beak.", bird),
    ("ladybug", "skin_dot", "Dot", "Small, spotted and very quick.", ladybug),
    ("cat", "skin_miso", "Miso", "Lands on its feet after every crash.", cat),
    ("rocket", "skin_zoom", "Zoom", "Built for the boost bar.", rocket),
    ("plane", "skin_glide", "Glide", "Folded from a single sheet.", plane),
    ("turtle", "skin_shelly", "Shelly", "Slow? Not on these tracks.", turtle),
    ("owl", "skin_hoot", "Hoot", "Sees every wall coming.", owl),
    ("ufo", "skin_blip", "Blip", "Visiting from another notebook.", ufo),
]


# --- trail stamps (48 x 48, white: the game tints them) ------------------------------------------------

def _stamp(content, size=48):
    return document(size, size, content)


def splat():
    blob = []
    for i in range(14):
        a = math.radians(i * 360 / 14)
        r = 15 if i % 2 == 0 else 11.5
        r += (3.0, -1.0, 2.0, 0.5, -1.5, 2.5, 1.0)[i % 7]
        blob.append((24 + r * math.cos(a), 24 + r * math.sin(a)))
    body = path(rounded_polygon_path(blob, 5), opacity="0.92")
    drops = circle(40, 10, 3.2, opacity="0.9") + circle(6, 34, 2.6, opacity="0.9") + circle(42, 40, 2, opacity="0.9")
    return _stamp(body + drops + circle(22, 22, 6, "#000", opacity="0.06"))


def trail_star():
    return _stamp(path(rounded_polygon_path(star_points(24, 25, 20, 9), 2.5), opacity="0.95") +
                  path(rounded_polygon_path(star_points(24, 25, 10, 4.5), 1.5), "#000", opacity="0.07"))


def trail_heart():
    d = ("M24,42 C18,37 5,29 5,18 C5,11 10,6 16,6 C20,6 23,9 24,12 C25,9 28,6 32,6 C38,6 43,11 43,18 "
         "C43,29 30,37 24,42 Z")
    return _stamp(path(d, opacity="0.95") + circle(15, 15, 3.5, "#000", opacity="0.06"))


def trail_paw():
    return _stamp(path("M24,42 C14,42 10,36 12,31 C14,26 19,24 24,24 C29,24 34,26 36,31 C38,36 34,42 24,42 Z") +
                  "".join(f'<ellipse cx="{x}" cy="{y}" rx="5" ry="6.5" fill="#fff" transform="rotate({a} {x} {y})"/>'
                          for x, y, a in ((9, 20, -25), (18, 11, -8), (30, 11, 8), (39, 20, 25))))


def trail_flower():
    petals = "".join(f'<ellipse cx="24" cy="12" rx="7" ry="10" fill="#fff" transform="rotate({a} 24 24)"/>'
                     for a in range(0, 360, 72))
    return _stamp(petals + circle(24, 24, 7, "#000", opacity="0.12") + circle(24, 24, 5))


def trail_bubble():
    return _stamp(circle(24, 24, 17, "none", stroke="#fff", stroke_width="5") + circle(24, 24, 12, opacity="0.25") +
                  path("M14,18 C16,13 20,11 24,11", "none", stroke="#fff", stroke_width="3", stroke_linecap="round"))


def ghost_trail():
    return _stamp(circle(24, 24, 14, "none", stroke="#fff", stroke_width="4", opacity="0.9") +
                  circle(24, 24, 6, opacity="0.9"))


TRAILS = [
    ("default", "trail_ink", "Ink Blots", "Splashes of ink where you have been.", splat),
    ("stars", "trail_stars", "Star Dust", "Leaves a sky full of stars.", trail_star),
    ("hearts", "trail_hearts", "Love Letters", "Every corner gets a heart.", trail_heart),
    ("paws", "trail_paws", "Paw Prints", "Someone small ran by here.", trail_paw),
    ("flowers", "trail_flowers", "Blossoms", "Flowers bloom behind you.", trail_flower),
    ("bubbles", "trail_bubbles", "Bubbles", "Pop, pop, pop.", trail_bubble),
]


# --- particle textures (32 x 32, white) ------------------------------------------------------------

def _particle(content):
    return document(32, 32, content,
                    '<radialGradient id="soft"><stop offset="0" stop-color="#fff" stop-opacity="1"/>'
                    '<stop offset="0.55" stop-color="#fff" stop-opacity="0.85"/>'
                    '<stop offset="1" stop-color="#fff" stop-opacity="0"/></radialGradient>')


def particle_soft():
    return _particle(circle(16, 16, 15, "url(#soft)"))


def particle_star():
    return _particle(path(rounded_polygon_path(star_points(16, 17, 14, 6.5), 1.5)))


def particle_confetti():
    return _particle(path("M8,10 L24,6 L26,20 L10,25 Z", opacity="0.95"))


def particle_spark():
    return _particle(path(rounded_polygon_path(star_points(16, 16, 15, 3.6, n=4, rotation=-90), 1.2)) +
                     circle(16, 16, 4))


def particle_heart():
    d = ("M16,28 C12,25 3,19 3,12 C3,7 7,4 11,4 C13.5,4 15.2,5.6 16,7.5 C16.8,5.6 18.5,4 21,4 C25,4 29,7 29,12 "
         "C29,19 20,25 16,28 Z")
    return _particle(path(d))


PARTICLES = [
    ("default", "particle_puff", "Puffs", "Soft paper puffs.", particle_soft),
    ("stars", "particle_stars", "Stars", "A crash worth wishing on.", particle_star),
    ("confetti", "particle_confetti", "Confetti", "Every crash is a party.", particle_confetti),
    ("sparks", "particle_sparks", "Sparks", "Crackles like a fuse.", particle_spark),
    ("hearts", "particle_hearts", "Hearts", "Crashes with love.", particle_heart),
]


def everything():
    out = {}
    for file, _, _, _, draw in SKINS:
        art, colour = draw()
        out[f"Textures/Player/Players/{file}"] = art
        out[f"Textures/Player/Colors/{file}"] = colour
    # The ghost always races in the first skin and leaves rings, whatever the player wears.
    out["Textures/Player/player"], out["Textures/Player/playercolor"] = drop()
    for file, _, _, _, draw in TRAILS:
        out[f"Textures/Player/Trails/{file}"] = draw()
    out["Textures/Player/Trail/trail"] = ghost_trail()
    for file, _, _, _, draw in PARTICLES:
        out[f"Textures/Player/Particles/{file}"] = draw()
    out["Textures/Player/Boosts/boostparticle"] = particle_soft()
    return out
