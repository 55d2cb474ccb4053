#pragma once
// The levels the server accepts runs of, read at start from the game's own assets with the game's own
// readers (GameConfiguration for the catalogue and the tuning values, LevelParser::readOnly for each
// level file: no physics world, no node, nothing that draws; the character art's size from the PNG
// headers), and kept as plain, immutable geometry that every request thread may read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Storage.h"
#include "engine/base/Math.h"

namespace server {

// The wall segments of a level in a uniform grid, for questions about the neighbourhood of a point or
// a line.
class WallGrid {
public:
    struct Segment {
        engine::Vec2 a, b;
    };
    WallGrid() = default;
    explicit WallGrid(std::vector<Segment> segments);

    bool empty() const { return _segments.empty(); }
    // The distance from `p` to the nearest wall when it is below `limit`, else `limit`.
    float distanceToWall(const engine::Vec2& p, float limit) const;
    // Whether the line from `a` to `b` touches or crosses a wall.
    bool crossesWall(const engine::Vec2& a, const engine::Vec2& b) const;

private:
    template <class Visit>
    void visitCells(float minX, float minY, float maxX, float maxY, Visit visit) const;

    std::vector<Segment> _segments;
    std::vector<std::vector<uint32_t>> _cells;  // segment indices per cell, row by row
    float _originX = 0.f, _originY = 0.f, _cellSize = 1.f;
    int _columns = 0, _rows = 0;
};

struct CheckedLevel {
    LevelId id;
    std::string name;  // the catalogue's level name ("1-1")
    std::string file;  // full path of the level file
    engine::Vec2 start;
    std::optional<engine::Vec2> finish;
    std::vector<std::vector<engine::Vec2>> tracks;     // outlines as the walls use them
    std::vector<std::vector<engine::Vec2>> obstacles;  // likewise
    WallGrid walls;
    // Why no run of this level can be checked (no finish, no track); runs are then refused.
    std::string problem;
};

// What the player can do, from the tuning values and the player's rules.
struct MotionLimits {
    float topSpeed = 0.f;       // world units per second: base speed plus the full boost
    float rotationSpeed = 0.f;  // radians per second
    float sensorRadius = 0.f;   // the player's collision circle (of the smallest character art)
    float finishRadius = 0.f;   // the finish circle
    bool collisions = true;     // walls crash the player (CollisionEnabled)
};

class LevelCatalogue {
public:
    // Reads "Configuration.xml" and every level of its catalogue from `assetsDir`. Null, with `error`,
    // when the configuration cannot be read or names no level.
    static std::unique_ptr<LevelCatalogue> load(const std::string& assetsDir, std::string* error);

    const CheckedLevel* find(const LevelId& id) const;
    const MotionLimits& limits() const { return _limits; }
    const std::vector<CheckedLevel>& levels() const { return _levels; }

private:
    std::vector<CheckedLevel> _levels;
    MotionLimits _limits;
};

}  // namespace server
