#pragma once
// Triangulation of a polygon with holes: the holes are cut out of the outline on a 1/1024 grid, and
// what is left is split into triangles that cover it exactly.

#include <functional>
#include <vector>

#include "engine/base/Math.h"

// `outline` and every hole are closed rings (last point not repeated), non-zero fill. Returns a triangle
// list: every three consecutive points are one triangle (counter-clockwise, z = 0), with coordinates
// quantised to 1/1024 of a unit. Holes may overlap each other (they merge, whatever their
// orientation) or leave the outline; a hole that cuts
// the outline in two gives two pieces. Rings with a non-finite coordinate, or one too large for the
// clipping grid, are ignored; an outline that collapses gives an empty list. Detail finer than 0.005
// units (spikes, points on a line, repeated points) is dropped first. Rings that cross one another more
// than MAX_TRIANGULATION_CROSSINGS times give an empty list (logged): the clipping work grows with the
// crossings. `proceed`, when given, is called now and then with the fraction done (0 ... 1); when it
// returns false the triangulation stops and gives an empty list.
[[nodiscard]] std::vector<engine::Vec3> triangulate(const std::vector<engine::Vec2>& outline,
                                                    const std::vector<std::vector<engine::Vec2>>& holes,
                                                    const std::function<bool(float)>& proceed = nullptr);

// Above this many crossings (estimated, see level/Crossings.h) triangulate() gives up.
constexpr double MAX_TRIANGULATION_CROSSINGS = 250000;
