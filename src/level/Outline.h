#pragma once
// The outlines of walls as the physics engine's chain loops accept them. Pure geometry: the level
// reader checks outlines with it without making any body.

#include <vector>

#include "engine/base/Math.h"

// The outline without points that are too close for the physics engine's chain shapes: repeated
// passes drop the earlier point of every pair of neighbours (the last and the first included)
// closer than the engine's linear slop. No two neighbours of the result are closer than that.
[[nodiscard]] std::vector<engine::Vec2> cleanOutline(const std::vector<engine::Vec2>& outline);
// The same, with `validChainLoop` set to isValidChainLoop of the result (from the distances the
// cleaning measures, where they tell it).
[[nodiscard]] std::vector<engine::Vec2> cleanOutline(const std::vector<engine::Vec2>& outline, bool& validChainLoop);
// Whether the physics engine accepts `points` as a chain loop.
[[nodiscard]] bool isValidChainLoop(const std::vector<engine::Vec2>& points);
// Triangles (three points each, z 0) of a band `width` wide centred on every edge of each closed
// outline (the last point joins the first), each edge's band carried on by half the width at both
// ends so that the bands of neighbouring edges close the corners between them. Two triangles an edge;
// none for an edge of no length, an outline of fewer than two points or a width that is not positive.
[[nodiscard]] std::vector<engine::Vec3> outlineBandTriangles(const std::vector<std::vector<engine::Vec2>>& outlines,
                                                             float width);
