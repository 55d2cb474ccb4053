/*
 * Finds the level's route with an A* search over the clearance grid, then turns the found cells
 * into an evenly spaced, smoothed line and measures it. planRoute runs these stages in order, and
 * each one works on the result of the one before. The speed limits come last because they need the
 * final points: a forward pass rates each bend by itself, then a backward pass lowers the limits
 * ahead of slower points. A level that cannot be planned ends early with a reason and no route.
 */
#include "driver/RoutePlanner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>

#include "driver/ClearanceGrid.h"

namespace {

constexpr float GOAL_DEPTH = 60.f;  // the search ends this far inside the finish circle

// Radius of the circle through three points; infinite on a straight line.
float circumradius(const engine::Vec2& a, const engine::Vec2& b, const engine::Vec2& c) {
    // The radius is the product of the sides over four times the area, and the cross product
    // already gives twice the area. For (0,0), (10,0), (10,10) the sides are 10, 10 and 14.14 and
    // the cross product is 100, so the radius is 1414 / 200 = 7.07.
    const float ab = a.distance(b), bc = b.distance(c), ca = c.distance(a);
    const float twiceArea = std::fabs((b - a).cross(c - a));
    // Points in a line, or coinciding ones, have no area; this also keeps the division below away
    // from zero.
    if (twiceArea < 1e-4f) return std::numeric_limits<float>::infinity();
    return ab * bc * ca / (2.f * twiceArea);
}

// The polyline again with points `spacing` apart (its first and last points kept).
std::vector<engine::Vec2> resample(const std::vector<engine::Vec2>& line, float spacing) {
    std::vector<engine::Vec2> out;
    if (line.empty()) return out;
    out.push_back(line.front());
    // Carrying the rest over corners keeps the spacing measured along the line. With spacing 10, a
    // segment of 25 emits points at 10 and 20 and carries 5, so the next segment emits its first
    // point after 5.
    float carried = 0.f;  // distance walked since the last emitted point
    for (size_t i = 1; i < line.size(); ++i) {
        engine::Vec2 from = line[i - 1];
        const engine::Vec2 to = line[i];
        float segment = from.distance(to);
        while (carried + segment >= spacing) {
            const float step = spacing - carried;
            from = from + (to - from) * (step / segment);
            segment -= step;
            out.push_back(from);
            carried = 0.f;
        }
        carried += segment;
    }
    // The last gap may be shorter than the spacing; the tolerance avoids doubling an end point
    // that the loop has just emitted.
    if (out.back().distance(line.back()) > 1e-3f) out.push_back(line.back());
    return out;
}

}  // namespace

std::optional<DriverRoute> planRoute(const ClearanceGrid& grid, const LevelWalls& walls, const engine::Vec2& start,
                                     const PlannerSettings& settings, const RouteLimits& limits, std::string* problem) {
    auto fail = [&](const std::string& why) -> std::optional<DriverRoute> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    // These checks come before the search because it needs cells, a goal and a start inside the
    // grid.
    if (grid.empty()) return fail("the level has no walls to find a way between (or is far too large)");
    if (!walls.hasFinish) return fail("the level has no finish");

    int startX = 0, startY = 0;
    grid.cellOf(start, startX, startY);
    if (!grid.contains(startX, startY)) return fail("the start lies outside every wall");

    // A* over the cells, 8 neighbours, cost = length × (1 + weight × shortfall²).
    const int width = grid.getWidth(), height = grid.getHeight();
    const float cell = grid.getCellSize();
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    constexpr float INF = std::numeric_limits<float>::infinity();
    std::vector<float> cost(cells, INF);
    std::vector<int32_t> from(cells, -1);
    std::vector<uint8_t> closed(cells, 0);
    // At least one cell wide, so that a small finish circle still holds a cell centre to reach.
    // With a finish radius of 100 and cells smaller than 40, the goal radius is 40.
    const float goalRadius = std::max(cell, walls.finishRadius - GOAL_DEPTH);
    // The straight distance to the goal circle never exceeds the real cost, as a step costs at
    // least its length. That lets a closed cell stay closed without losing the cheapest route.
    auto heuristic = [&](int x, int y) {
        return std::max(0.f, grid.centreOf(x, y).distance(walls.finishCentre) - goalRadius);
    };
    auto stepFactor = [&](float clearance) {
        // With the default settings a clearance of 130 is a shortfall of 0.5, which makes a step
        // cost 1 + 4 × 0.25 = 2 times its length; from 260 up the factor is 1.
        const float shortfall = std::max(0.f, settings.comfortClearance - clearance) / settings.comfortClearance;
        return 1.f + settings.clearanceWeight * shortfall * shortfall;
    };
    using Entry = std::pair<float, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const size_t startIndex = grid.index(startX, startY);
    cost[startIndex] = 0.f;
    open.emplace(heuristic(startX, startY), static_cast<int32_t>(startIndex));
    int32_t goal = -1;
    // The four straight steps come first and the diagonals after them; the step length below
    // relies on this order.
    static constexpr int DX[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int DY[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    while (!open.empty()) {
        const auto [priority, current] = open.top();
        open.pop();
        const auto ci = static_cast<size_t>(current);
        // A cell is queued again when a cheaper way to it turns up, so older entries for it remain
        // in the queue and are dropped here.
        if (closed[ci]) continue;
        closed[ci] = 1;
        const int x = current % width, y = current / width;
        if (grid.centreOf(x, y).distance(walls.finishCentre) <= goalRadius) {
            goal = current;
            break;
        }
        for (int k = 0; k < 8; ++k) {
            const int nx = x + DX[k], ny = y + DY[k];
            if (!grid.contains(nx, ny)) continue;
            const size_t ni = grid.index(nx, ny);
            if (closed[ni]) continue;
            const float clearance = grid.clearanceOfCell(nx, ny);
            // Tested for the cells stepped into, not for the start, so a start close to a wall can
            // still lead out into open space.
            if (clearance < settings.minClearance) continue;
            const float length = k < 4 ? cell : cell * 1.41421356f;
            const float next = cost[ci] + length * stepFactor(clearance);
            if (next < cost[ni]) {
                cost[ni] = next;
                from[ni] = current;
                open.emplace(next + heuristic(nx, ny), static_cast<int32_t>(ni));
            }
        }
    }
    if (goal < 0) return fail("no way from the start to the finish keeps the player off the walls");

    std::vector<engine::Vec2> cellsOnTheWay;
    // The start cell kept its -1 in `from`, which ends this walk back from the goal.
    for (int32_t c = goal; c >= 0; c = from[static_cast<size_t>(c)])
        cellsOnTheWay.push_back(grid.centreOf(c % width, c / width));
    std::reverse(cellsOnTheWay.begin(), cellsOnTheWay.end());
    // The ends are the exact start and finish centre rather than cell centres.
    cellsOnTheWay.front() = start;
    cellsOnTheWay.push_back(walls.finishCentre);

    // Smoothed by a moving average that never brings a point closer to a wall than allowed.
    std::vector<engine::Vec2> points = resample(cellsOnTheWay, DriverRoute::SPACING);
    // Points on either side of the averaged one: 160 / 10 / 2 = 8 with the default settings, a
    // window of 17 points.
    const int half = std::max(1, static_cast<int>(settings.smoothing / DriverRoute::SPACING / 2.f));
    for (int pass = 0; pass < 3; ++pass) {
        // The averages read the old points and write to a copy, so a point moved in this pass does
        // not affect its neighbours until the next.
        std::vector<engine::Vec2> smoothed = points;
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            const size_t lo = i >= static_cast<size_t>(half) ? i - static_cast<size_t>(half) : 0;
            const size_t hi = std::min(points.size() - 1, i + static_cast<size_t>(half));
            engine::Vec2 sum;
            for (size_t j = lo; j <= hi; ++j) sum += points[j];
            const engine::Vec2 average = sum / static_cast<float>(hi - lo + 1);
            if (grid.clearanceAt(average) >= settings.minClearance) smoothed[i] = average;
        }
        // Averaging cuts corners and leaves the gaps uneven, while the window and the bend
        // measurement count in points.
        points = resample(smoothed, DriverRoute::SPACING);
    }

    DriverRoute route;
    route.points = points;
    route.distance.resize(points.size());
    route.clearance.resize(points.size());
    route.speedLimit.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        route.distance[i] = i == 0 ? 0.f : route.distance[i - 1] + points[i].distance(points[i - 1]);
        route.clearance[i] = grid.clearanceAt(points[i]);
    }
    // The speed each bend allows: turning at the constant rate, radius = speed / rate.
    const size_t reach = 8;  // points on either side that measure the bend (80 units)
    for (size_t i = 0; i < points.size(); ++i) {
        const size_t a = i >= reach ? i - reach : 0;
        const size_t b = std::min(points.size() - 1, i + reach);
        // The first and last points lack a neighbour on one side; the infinite radius leaves them
        // at top speed.
        const float radius = (a == i || b == i) ? INF : circumradius(points[a], points[i], points[b]);
        // For example, 2 rad/s on a radius of 300 with a safety of 0.85 allows 510 units/s.
        route.speedLimit[i] = std::min(limits.topSpeed, limits.turnRate * radius * settings.curveSafety);
    }
    // Boost fades slowly: before a bend the speed must already be down.
    for (size_t i = points.size() - 1; i-- > 0;) {
        const float ds = route.distance[i + 1] - route.distance[i];
        const float carried =
            std::sqrt(route.speedLimit[i + 1] * route.speedLimit[i + 1] + 2.f * limits.deceleration * ds);
        route.speedLimit[i] = std::min(route.speedLimit[i], carried);
    }
    return route;
}
