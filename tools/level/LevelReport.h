#pragma once
// A level file read the way the game reads it, and what the checker says about it.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "level/LevelBuildProgress.h"

class b2World;
class LevelParser;

struct LevelReport {
    LevelReport();
    ~LevelReport();
    LevelReport(const LevelReport&) = delete;
    LevelReport& operator=(const LevelReport&) = delete;

    std::unique_ptr<b2World> world;
    std::unique_ptr<LevelParser> parser;
    // The first track's surface, as the level would triangulate it.
    std::vector<engine::Vec3> surface;
    // What the game shows later, or not at all, but keeps the level from being played.
    std::vector<std::string> problems;
};

// Reads `path` (a file anywhere) with the given curve resolution; `sensorRadius` is the player's
// collision radius. Null, with `error`, when the file cannot be read at all: not a regular file, larger
// than LevelParser::MAX_FILE_BYTES, unreadable. `observer` follows the reading and the surface.
std::unique_ptr<LevelReport> inspectLevel(const std::string& path, int curveResolution, float sensorRadius,
                                          std::string& error, const LevelBuildObserver& observer = nullptr);

// The parser's messages (line breaks as blanks) followed by the problems, one per line.
std::vector<std::string> checkLines(const LevelReport& inspection);

// Everything read from the file as JSON (numbers as %.9g).
std::string dumpJson(const LevelReport& inspection);
