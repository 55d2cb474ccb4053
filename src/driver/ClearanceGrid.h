#pragma once
// How far every point of a level lies from the nearest wall, on a square grid: the level driver plans
// its route and checks its moves against it. Built from the wall segments of the level run's physics
// world, so it knows exactly what the game collides with.

#include <cstddef>
#include <vector>

#include "engine/base/Math.h"

class b2World;

struct WallSegment {
    engine::Vec2 a, b;
};

// Every wall of the world (the edges of each chain loop whose body is a wall), and the finish circle.
struct LevelWalls {
    std::vector<WallSegment> segments;
    bool hasFinish = false;
    engine::Vec2 finishCentre;
    float finishRadius = 0.f;

    static LevelWalls fromWorld(b2World* world);
};

class ClearanceGrid {
public:
    ClearanceGrid() = default;
    // A grid of `cellSize` units over the walls' bounding box plus `margin` on every side.
    ClearanceGrid(const std::vector<WallSegment>& walls, float cellSize, float margin = 200.f);

    float getCellSize() const { return _cellSize; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    bool empty() const { return _clearance.empty(); }

    // Cell of a world point (may lie outside the grid) and back to the cell's centre.
    void cellOf(const engine::Vec2& point, int& x, int& y) const;
    engine::Vec2 centreOf(int x, int y) const;
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x);
    }

    // World units from the cell's centre to the nearest wall, never more (a wall crossing the cell
    // gives 0). Outside the grid: 0.
    float clearanceOfCell(int x, int y) const { return contains(x, y) ? _clearance[index(x, y)] : 0.f; }
    // The clearance at a world point: the nearest cell's minus the distance to its centre.
    float clearanceAt(const engine::Vec2& point) const;

private:
    float _cellSize = 0.f;
    engine::Vec2 _origin;  // the corner of cell (0, 0)
    int _width = 0;
    int _height = 0;
    std::vector<float> _clearance;
};
