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
//
// With `ground`, also the rest of the square of `ground->half` units each way around the origin (the holes
// and what lies outside the outline) as a triangle list in `ground->triangles`, counter-clockwise: with
// the surface it tiles the square exactly, every edge between the two shared whole, so that drawn side by
// side they leave no gap and cover no pixel twice. Empty (and the surface as without it) when a ring
// reaches the square's edge or beyond, or the surface is empty.
struct SurfaceGround {
    float half = 0.f;
    std::vector<engine::Vec3> triangles;
};
[[nodiscard]] std::vector<engine::Vec3> triangulate(const std::vector<engine::Vec2>& outline,
                                                    const std::vector<std::vector<engine::Vec2>>& holes,
                                                    const std::function<bool(float)>& proceed = nullptr,
                                                    SurfaceGround* ground = nullptr);

// Above this many crossings (estimated, see level/Crossings.h) triangulate() gives up.
constexpr double MAX_TRIANGULATION_CROSSINGS = 250000;
