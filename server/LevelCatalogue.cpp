/*
 * Reads the game's configuration and its level files into wall geometry and movement limits, then
 * answers lookups by level id. load() works out the limits first, then parses each level, turns
 * its outlines into segments and hands them to a WallGrid. The grid's constructor and both of its
 * queries go through visitCells, so a segment is filed and looked up by the same cell arithmetic.
 * A level that cannot be used stays in the list with its reason, while a missing configuration,
 * missing art or an empty catalogue makes load() return null.
 */
#include "LevelCatalogue.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Log.h"
#include "PngSize.h"
#include "app/GameConfiguration.h"
#include "engine/base/Log.h"
#include "engine/system/MessageBox.h"
#include "level/BodySizes.h"
#include "level/LevelParser.h"
#include "level/Outline.h"

namespace server {

namespace {

constexpr float kCellSize = 256.f;  // world units; about one sample interval of travel at top speed
// 1,048,576 cells, for example 1024 by 1024, which at 256 units a cell covers a square 262,144
// units wide.
constexpr int kMaxCells = 1 << 20;

float distanceToSegment(const engine::Vec2& p, const WallGrid::Segment& s) {
    const float dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // t is where the projection of p falls along the segment, 0 at a and 1 at b. A zero-length
    // segment would divide by zero, so it takes t = 0 and the result is the distance to a.
    float t = lengthSquared > 0.f ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / lengthSquared : 0.f;
    // Past an end, the nearest point is that end. For a segment from (0,0) to (10,0) and p =
    // (13,4), t is 1.3 and becomes 1, so the distance is sqrt(9 + 16) = 5.
    t = std::clamp(t, 0.f, 1.f);
    const float x = s.a.x + t * dx - p.x, y = s.a.y + t * dy - p.y;
    return std::sqrt(x * x + y * y);
}

// The sign tells on which side of the line from o to a the point b lies, and 0 means the three are
// in line. The subtractions are done in double because segmentsIntersect compares the result with
// exactly 0.
double cross(const engine::Vec2& o, const engine::Vec2& a, const engine::Vec2& b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// This tests only the bounding box of a and b, so it means "on the segment" only after cross() has
// given 0 for p.
bool onSegment(const engine::Vec2& a, const engine::Vec2& b, const engine::Vec2& p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Touching counts (an end on the other line, collinear overlap).
bool segmentsIntersect(const engine::Vec2& p1, const engine::Vec2& p2, const engine::Vec2& q1, const engine::Vec2& q2) {
    const double d1 = cross(q1, q2, p1), d2 = cross(q1, q2, p2), d3 = cross(p1, p2, q1), d4 = cross(p1, p2, q2);
    // A plain crossing needs the ends of each segment on opposite sides of the other. (0,0)-(2,2)
    // against (0,2)-(2,0) gives d1 = -4, d2 = 4, d3 = 4 and d4 = -4, so they cross.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && onSegment(q1, q2, p1)) || (d2 == 0 && onSegment(q1, q2, p2)) ||
           (d3 == 0 && onSegment(p1, p2, q1)) || (d4 == 0 && onSegment(p1, p2, q2));
}

std::string readWholeFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The copy goes through the buffer and leaves the flags of `in` alone, so this reflects
    // whether the file opened. An empty file gives ok = true with empty text, which is why load()
    // also tests for empty text.
    ok = in.good() || in.eof();
    return text.str();
}

// The smallest character art decides how close to a wall a player can pass.
float smallestCharacterHeight(const std::string& assetsDir, const GameConfiguration& configuration) {
    std::vector<std::string> files = {assetsDir + "/" + configuration.getDefaultPlayerTexture()};
    std::error_code error;
    const std::filesystem::path skins =
        std::filesystem::path(assetsDir) / std::filesystem::path(configuration.getDefaultPlayerTexture()).parent_path();
    // With `error` passed, a folder that cannot be opened yields an end iterator instead of an
    // exception; the loop is skipped and the default texture is the one candidate left.
    for (const auto& entry : std::filesystem::directory_iterator(skins, error)) {
        if (entry.path().extension() == ".png") files.push_back(entry.path().string());
    }
    float smallest = 0.f;
    for (const std::string& file : files) {
        const auto size = readPngFileSize(file);
        if (!size) continue;
        const float height = static_cast<float>(size->height);
        // 0 stands for "nothing measured yet", so the first height is taken as it is. If no file
        // gives a size the function returns 0, which load() reports as an error.
        smallest = smallest > 0.f ? std::min(smallest, height) : height;
    }
    return smallest;
}

}  // namespace

WallGrid::WallGrid(std::vector<Segment> segments) : _segments(std::move(segments)) {
    // Without segments _columns stays 0, so visitCells returns at once; distanceToWall then
    // answers its limit and crossesWall answers false.
    if (_segments.empty()) return;
    float minX = _segments[0].a.x, minY = _segments[0].a.y, maxX = minX, maxY = minY;
    for (const Segment& s : _segments) {
        for (const engine::Vec2& p : {s.a, s.b}) {
            minX = std::min(minX, p.x), minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        }
    }
    _cellSize = kCellSize;
    // A huge level gets larger cells rather than a huge grid.
    while ((std::floor((maxX - minX) / _cellSize) + 1) * (std::floor((maxY - minY) / _cellSize) + 1) > kMaxCells) {
        // For walls spanning 1,000,000 units each way, 256 gives 3907 x 3907 cells and 512 gives
        // 1954 x 1954, both too many; 1024 gives 977 x 977 = 954,529, which fits.
        _cellSize *= 2.f;
    }
    // Origin, cell size, counts and the resized cell list must all be in place before the loop
    // below, because visitCells computes cell indices from them.
    _originX = minX, _originY = minY;
    _columns = static_cast<int>(std::floor((maxX - minX) / _cellSize)) + 1;
    _rows = static_cast<int>(std::floor((maxY - minY) / _cellSize)) + 1;
    _cells.resize(static_cast<size_t>(_columns) * static_cast<size_t>(_rows));
    for (uint32_t i = 0; i < _segments.size(); ++i) {
        const Segment& s = _segments[i];
        // A segment is filed in each cell its bounding box touches, so a diagonal one also lands
        // in cells it does not cross. That costs extra tests but misses no wall, and meeting a
        // segment twice changes neither query's answer.
        visitCells(std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x), std::max(s.a.y, s.b.y),
                   [&](size_t cell) {
                       _cells[cell].push_back(i);
                       return false;
                   });
    }
}

template <class Visit>
void WallGrid::visitCells(float minX, float minY, float maxX, float maxY, Visit visit) const {
    auto cellOf = [&](float value, float origin, int count) {
        const float index = std::floor((value - origin) / _cellSize);
        // Clamping comes before the cast, as converting an out-of-range float to int is undefined.
        // It also maps an overhanging area to the edge cells: with origin 0, 4 columns and
        // 256-unit cells, the value 1100 gives index 4, which becomes 3.
        return static_cast<int>(std::clamp(index, 0.f, static_cast<float>(count - 1)));
    };
    // The comparisons are negated on purpose: a comparison with NaN is false, so the negation
    // sends NaN to the early return rather than into cellOf.
    if (_columns == 0 || !(maxX >= _originX) || !(maxY >= _originY) ||
        !(minX <= _originX + static_cast<float>(_columns) * _cellSize) ||
        !(minY <= _originY + static_cast<float>(_rows) * _cellSize)) {
        return;  // entirely outside the walls' bounds (or not a number)
    }
    const int x0 = cellOf(minX, _originX, _columns), x1 = cellOf(maxX, _originX, _columns);
    const int y0 = cellOf(minY, _originY, _rows), y1 = cellOf(maxY, _originY, _rows);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Cells are numbered row by row, y * _columns + x. A visitor that returns true ends
            // the whole walk, not just the current row.
            if (visit(static_cast<size_t>(y) * static_cast<size_t>(_columns) + static_cast<size_t>(x))) return;
        }
    }
}

float WallGrid::distanceToWall(const engine::Vec2& p, float limit) const {
    // Starting from the limit keeps the result capped, even though the visited cells may hold
    // walls farther away than that.
    float nearest = limit;
    visitCells(p.x - limit, p.y - limit, p.x + limit, p.y + limit, [&](size_t cell) {
        for (uint32_t i : _cells[cell]) nearest = std::min(nearest, distanceToSegment(p, _segments[i]));
        return false;
    });
    return nearest;
}

bool WallGrid::crossesWall(const engine::Vec2& a, const engine::Vec2& b) const {
    bool crossed = false;
    visitCells(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), [&](size_t cell) {
        for (uint32_t i : _cells[cell]) {
            // The assignment doubles as the return value: the first wall hit is recorded and also
            // stops visitCells.
            if (segmentsIntersect(a, b, _segments[i].a, _segments[i].b)) return crossed = true;
        }
        return false;
    });
    return crossed;
}

std::unique_ptr<LevelCatalogue> LevelCatalogue::load(const std::string& assetsDir, std::string* error) {
    // The readers report problems of a level file in message boxes; here they become log lines.
    engine::setMessageBoxesHeadless(true);
    engine::setLogSink([](const std::string& line) { logInfo("game reader: %s", line.c_str()); });

    const std::string configurationFile = assetsDir + "/" + GameConfiguration::FILE_NAME;
    GameConfiguration configuration(configurationFile);
    if (!configuration.isLoaded()) {
        if (error) *error = configuration.getLoadError();
        return nullptr;
    }
    auto catalogue = std::make_unique<LevelCatalogue>();
    MotionLimits& limits = catalogue->_limits;
    limits.topSpeed = configuration.getBaseSpeed() + configuration.getBoostSpeed();
    limits.rotationSpeed = configuration.getRotationSpeed();
    limits.collisions = configuration.isCollisionEnabled();
    limits.finishRadius = FINISH_RADIUS;
    // Half the height is the radius of the art, then scaled to the sensor. The smallest art gives
    // the smallest circle, so a height of 100 counts as 50 times PLAYER_SENSOR_SCALE even if other
    // art is taller.
    limits.sensorRadius = smallestCharacterHeight(assetsDir, configuration) * 0.5f * PLAYER_SENSOR_SCALE;
    if (limits.sensorRadius <= 0.f) {
        if (error) *error = "no character art under " + assetsDir + "/" + configuration.getDefaultPlayerTexture();
        return nullptr;
    }

    const std::vector<GameConfiguration::World> worlds = configuration.getWorlds();
    for (size_t w = 0; w < worlds.size(); ++w) {
        for (size_t s = 0; s < worlds[w].size(); ++s) {
            for (size_t l = 0; l < worlds[w][s].size(); ++l) {
                const GameConfiguration::Level& entry = worlds[w][s][l];
                CheckedLevel level;
                // The id is the zero-based position in the configuration, so reordering worlds,
                // stages or levels there changes which level an id names.
                level.id = LevelId{static_cast<int>(w), static_cast<int>(s), static_cast<int>(l)};
                level.name = entry.at("level_name");
                level.file = assetsDir + "/Levels/" + entry.at("world_name") + "/" + entry.at("stage_name") + "/" +
                             entry.at("level_file") + ".svg";
                bool readable = false;
                const std::string svg = readWholeFile(level.file, readable);
                engine::clearShownMessageBoxes();
                const LevelParser parser =
                    LevelParser::readOnly(LevelParser::Text{level.file, svg}, configuration.getCurveResolution());
                level.start = parser.getStartPosition();
                level.finish = parser.getFinishPosition();
                std::vector<WallGrid::Segment> segments;
                auto addWalls = [&](const std::vector<std::vector<engine::Vec2>>& outlines, auto& into) {
                    for (const auto& outline : outlines) {
                        // The cleaned outline is both what is stored and what the segments are
                        // built from, so level.tracks and level.obstacles agree point for point
                        // with the walls.
                        into.push_back(cleanOutline(outline));
                        const auto& path = into.back();
                        for (size_t i = 0; i < path.size(); ++i) {
                            // The modulo closes the outline: 4 points give 4 segments, the last
                            // from point 3 back to point 0. An empty outline adds none, and a
                            // single point adds one zero-length segment.
                            segments.push_back({path[i], path[(i + 1) % path.size()]});
                        }
                    }
                };
                addWalls(parser.getTrackOutlines(), level.tracks);
                addWalls(parser.getObstacleOutlines(), level.obstacles);
                // `segments` is moved away here, so both addWalls calls have to come before this
                // line.
                level.walls = WallGrid(std::move(segments));
                // The first match wins. An unreadable file would also lack a finish and a track,
                // so the read failure is tested first to give the real cause.
                if (!readable || svg.empty()) {
                    level.problem = "the level file cannot be read";
                } else if (!level.finish) {
                    level.problem = "the level has no finish";
                } else if (level.tracks.empty()) {
                    level.problem = "the level has no track";
                }
                if (!level.problem.empty()) {
                    logWarning("level %s (%s): %s; its runs are refused", level.name.c_str(), level.file.c_str(),
                               level.problem.c_str());
                }
                // Levels with a problem are kept too, so a caller of find() must look at `problem`
                // before using the geometry. The warning above is logged first because the move
                // takes the strings away.
                catalogue->_levels.push_back(std::move(level));
            }
        }
    }
    engine::clearShownMessageBoxes();
    if (catalogue->_levels.empty()) {
        if (error) *error = configurationFile + ": the catalogue names no level";
        return nullptr;
    }
    return catalogue;
}

const CheckedLevel* LevelCatalogue::find(const LevelId& id) const {
    for (const CheckedLevel& level : _levels) {
        // The pointer refers into _levels, so it is valid only while the catalogue lives. An
        // unknown id gives null.
        if (level.id == id) return &level;
    }
    return nullptr;
}

}  // namespace server
