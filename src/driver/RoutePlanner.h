#pragma once
// The level driver's route: a grid search through the free space from the start to the finish that
// keeps away from walls where it can, smoothed, with the highest speed the route allows at every point
// (its bends at the game's constant turn rate, and the boost's slow fading before each bend).

#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.h"

class ClearanceGrid;
struct LevelWalls;

struct PlannerSettings {
    float minClearance = 62.f;       // the sensor's centre never closer to a wall than this (units)
    float comfortClearance = 260.f;  // closer than this to a wall costs extra
    float clearanceWeight = 4.f;     // how much extra: 1 + weight × (shortfall / comfort)²
    float smoothing = 160.f;         // length of the moving average over the found cells (units)
    float curveSafety = 0.85f;       // fraction of the tightest turn the player can make that a bend may ask
};

struct RouteLimits {
    float topSpeed = 0.f;      // base plus full boost (units/s)
    float turnRate = 0.f;      // radians per second
    float deceleration = 0.f;  // units/s² the boost fades with
};

struct DriverRoute {
    static constexpr float SPACING = 10.f;  // units between points
    std::vector<engine::Vec2> points;       // start ... finish
    std::vector<float> distance;            // arc length at each point
    std::vector<float> clearance;           // to the nearest wall
    std::vector<float> speedLimit;          // highest speed here (units/s), slowing down for what follows included

    float length() const { return distance.empty() ? 0.f : distance.back(); }
    size_t size() const { return points.size(); }
};

// The route from `start` into the finish circle of `walls`, or nothing (with `problem` saying why).
std::optional<DriverRoute> planRoute(const ClearanceGrid& grid, const LevelWalls& walls, const engine::Vec2& start,
                                     const PlannerSettings& settings, const RouteLimits& limits,
                                     std::string* problem = nullptr);
