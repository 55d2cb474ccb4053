#pragma once
// A level file read the way the game reads it, and what the checker says about it.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"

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

// Reads `path` (a file anywhere) with the given curve resolution. Null, with `error`, when the file
// cannot be read at all.
std::unique_ptr<LevelReport> inspectLevel(const std::string& path, int curveResolution, std::string& error);

// The parser's messages (line breaks as blanks) followed by the problems, one per line.
std::vector<std::string> checkLines(const LevelReport& inspection);

// Everything read from the file as JSON (numbers as %.9g).
std::string dumpJson(const LevelReport& inspection);
