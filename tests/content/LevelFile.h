// A level file read the way the game's level reader reads it, with every departure from
// the level-file rules noted.
#pragma once

#include <string>
#include <vector>

#include "ContentCheck.h"

namespace content {

struct LevelFile {
    std::vector<std::string> problems;
    std::vector<std::vector<Point>> tracks;
    std::vector<std::vector<Point>> obstacles;
    int gameElements = 0;
    Point start;
    Point finish;
    double startRotation = 0;
    double finishZoom = 0;
    double threeStars = 0;
    double twoStars = 0;
};

// Reads an SVG level from its text (line breaks are dropped first, as the game does).
LevelFile readLevel(const std::string& svgText);

}  // namespace content
