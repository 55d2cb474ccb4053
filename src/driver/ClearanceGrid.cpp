/*
 * Turns the walls of a physics world into a grid of distances to the nearest wall. The constructor
 * marks the cells the wall segments pass through, runs a squared distance transform over the
 * columns and then the rows, and stores the result in world units, rounded down so that a lookup
 * does not promise more room than there is. The lookups only read that table. With no walls, or
 * with too many cells, the table stays empty and cell lookups give 0.
 */
#include "driver/ClearanceGrid.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "level/BodyKind.h"

// Box2D keeps shapes in body coordinates, so every point goes through GetWorldPoint before it is
// stored. Bodies of other kinds, and wall fixtures that are not chains, add nothing.
LevelWalls LevelWalls::fromWorld(b2World* world) {
    LevelWalls walls;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        const int32_t kind = getBodyKind(body);
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            const b2Shape* shape = fixture->GetShape();
            if (kind == BODY_KIND_WALL && shape->GetType() == b2Shape::e_chain) {
                const auto* chain = static_cast<const b2ChainShape*>(shape);
                // A chain's children are its single edges, and for a loop they include the one
                // that closes it.
                for (int32 i = 0; i < chain->GetChildCount(); ++i) {
                    b2EdgeShape edge;
                    chain->GetChildEdge(&edge, i);
                    const b2Vec2 a = body->GetWorldPoint(edge.m_vertex1);
                    const b2Vec2 b = body->GetWorldPoint(edge.m_vertex2);
                    walls.segments.push_back({{a.x, a.y}, {b.x, b.y}});
                }
            } else if (kind == BODY_KIND_FINISH && shape->GetType() == b2Shape::e_circle) {
                // The last game element of a file is the finish the level shows.
                const auto* circle = static_cast<const b2CircleShape*>(shape);
                const b2Vec2 centre = body->GetWorldPoint(circle->m_p);
                walls.hasFinish = true;
                walls.finishCentre = {centre.x, centre.y};
                walls.finishRadius = circle->m_radius;
            }
        }
    }
    return walls;
}

namespace {

// Far more than any squared distance on a grid: "no wall here".
constexpr double NO_WALL = 1.0e30;

// The 1-D squared distance transform of `f` into `d` (the lower envelope of parabolas of Felzenszwalb
// and Huttenlocher); `v` and `z` are scratch space of n and n + 1 entries.
void distanceTransform1D(const std::vector<double>& f, std::vector<double>& d, std::vector<int>& v,
                         std::vector<double>& z) {
    // Each d[q] becomes the smallest (q - p)² + f[p] over all p. With f = {NO_WALL, 0, NO_WALL,
    // NO_WALL} the result is {1, 0, 1, 4}. f is read until the end, so d must be another array.
    const int n = static_cast<int>(f.size());
    constexpr double INF = std::numeric_limits<double>::infinity();
    auto at = [](auto& array, int i) -> auto& { return array[static_cast<size_t>(i)]; };
    // Where the parabolas of p and q cross: p is lower to the left, q to the right, given p < q.
    // With f 0 at both 0 and 4 it is 16 / 8 = 2. The inputs must be finite, as infinity minus
    // infinity would give NaN; hence NO_WALL is a large number.
    auto intersection = [&](int q, int p) {
        return ((at(f, q) + static_cast<double>(q) * q) - (at(f, p) + static_cast<double>(p) * p)) / (2.0 * (q - p));
    };
    // v[0..k] holds the parabolas of the envelope so far, and v[k] is the lowest between z[k] and
    // z[k + 1].
    int k = 0;
    at(v, 0) = 0;
    at(z, 0) = -INF;
    at(z, 1) = INF;
    for (int q = 1; q < n; ++q) {
        double s = intersection(q, at(v, k));
        // The new parabola overtakes the last one before that one's stretch begins, so the last
        // one is nowhere lowest and goes. The -INF in z[0] stops the loop at k = 0.
        while (s <= at(z, k)) {
            --k;
            s = intersection(q, at(v, k));
        }
        ++k;
        at(v, k) = q;
        at(z, k) = s;
        at(z, k + 1) = INF;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (at(z, k + 1) < q) ++k;
        const int p = at(v, k);
        at(d, q) = static_cast<double>(q - p) * (q - p) + at(f, p);
    }
}

}  // namespace

ClearanceGrid::ClearanceGrid(const std::vector<WallSegment>& walls, float cellSize, float margin)
    : _cellSize(cellSize) {
    // The negated comparison refuses a NaN cell size too.
    if (walls.empty() || !(cellSize > 0.f)) return;
    float minX = walls[0].a.x, maxX = minX, minY = walls[0].a.y, maxY = minY;
    for (const WallSegment& s : walls) {
        for (const engine::Vec2& p : {s.a, s.b}) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    _origin = engine::Vec2(minX - margin, minY - margin);
    // The extra cell takes in a point on the far edge: with no margin, 1000 units and cells of 20,
    // that point falls in cell 50, the 51st.
    _width = static_cast<int>(std::ceil((maxX - minX + 2.f * margin) / cellSize)) + 1;
    _height = static_cast<int>(std::ceil((maxY - minY + 2.f * margin) / cellSize)) + 1;
    // Far beyond any level: refuse rather than allocate without bound.
    if (static_cast<double>(_width) * _height > 16.0e6) {
        // With both sizes zero, contains() refuses every cell.
        _width = _height = 0;
        return;
    }

    // Cells a wall passes through, sampled finer than a cell.
    std::vector<double> grid(static_cast<size_t>(_width) * static_cast<size_t>(_height), NO_WALL);
    for (const WallSegment& s : walls) {
        const float length = s.a.distance(s.b);
        // A 100-unit wall with cells of 20 gets 20 steps, thus 21 points with both ends. The
        // minimum of 1 keeps a wall of zero length from dividing by zero.
        const int samples = std::max(1, static_cast<int>(std::ceil(length / (cellSize * 0.25f))));
        for (int i = 0; i <= samples; ++i) {
            const engine::Vec2 p = s.a + (s.b - s.a) * (static_cast<float>(i) / static_cast<float>(samples));
            int x = 0, y = 0;
            cellOf(p, x, y);
            if (contains(x, y)) grid[index(x, y)] = 0.0;
        }
    }

    // Exact squared distances between cell centres, columns then rows.
    const int longest = std::max(_width, _height);
    std::vector<double> f, d;
    std::vector<int> v(static_cast<size_t>(longest));
    std::vector<double> z(static_cast<size_t>(longest) + 1);
    f.resize(static_cast<size_t>(_height));
    d.resize(static_cast<size_t>(_height));
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) f[static_cast<size_t>(y)] = grid[index(x, y)];
        distanceTransform1D(f, d, v, z);
        for (int y = 0; y < _height; ++y) grid[index(x, y)] = d[static_cast<size_t>(y)];
    }
    f.resize(static_cast<size_t>(_width));
    d.resize(static_cast<size_t>(_width));
    // The column results are the input here, so the squares add up: a wall 3 columns and 4 rows
    // away gives 16 after the first pass and 9 + 16 = 25 now.
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) f[static_cast<size_t>(x)] = grid[index(x, y)];
        distanceTransform1D(f, d, v, z);
        for (int x = 0; x < _width; ++x) grid[index(x, y)] = d[static_cast<size_t>(x)];
    }

    // A wall anywhere in its nearest wall cell: take off the cell's half diagonal.
    _clearance.resize(grid.size());
    // Slightly more than half the square root of 2, to err on the near side. For cells of 20, a
    // root of 5 gives 100 - 14.1 = 85.9 units.
    const float halfDiagonal = cellSize * 0.7072f;
    for (size_t i = 0; i < grid.size(); ++i) {
        _clearance[i] = std::max(0.f, static_cast<float>(std::sqrt(grid[i])) * cellSize - halfDiagonal);
    }
}

// Floor, not a plain cast: a point just left of the origin must give -1, which contains() refuses,
// and not 0.
void ClearanceGrid::cellOf(const engine::Vec2& point, int& x, int& y) const {
    x = static_cast<int>(std::floor((point.x - _origin.x) / _cellSize));
    y = static_cast<int>(std::floor((point.y - _origin.y) / _cellSize));
}

engine::Vec2 ClearanceGrid::centreOf(int x, int y) const {
    return _origin +
           engine::Vec2((static_cast<float>(x) + 0.5f) * _cellSize, (static_cast<float>(y) + 0.5f) * _cellSize);
}

// Moving by some distance can bring a wall nearer by at most that distance, so the difference is
// still a lower bound: 5 units from a centre with 85.9 leaves 80.9.
float ClearanceGrid::clearanceAt(const engine::Vec2& point) const {
    int x = 0, y = 0;
    cellOf(point, x, y);
    if (!contains(x, y)) return 0.f;
    return std::max(0.f, _clearance[index(x, y)] - point.distance(centreOf(x, y)));
}
