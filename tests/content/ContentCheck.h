// Readers for the shipped content files that mirror how the game reads them, so that the
// content tests see exactly what the game will see.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace content {

struct Point {
    double x = 0;
    double y = 0;
};

// Full path of a file in the asset folder.
std::string assetPath(const std::string& relative);

// The file as the game's loader hands it to the XML reader: line breaks removed,
// zero-terminated. Empty when the file cannot be read.
std::vector<char> loadLikeTheGame(const std::string& path);

// Whole file as text; nullopt when it cannot be read.
std::optional<std::string> readText(const std::string& path);

// A decimal number written the way the level and configuration readers take it: the
// whole text must be a plain decimal (optional sign, digits, optional fraction).
std::optional<double> plainNumber(const std::string& text);

// One level path's "d" data read to the level-file rules: absolute M, L and C commands
// standing as their own tokens, "x,y" points, curves in groups of three, closed with Z.
// Curves are sampled into `curveSamples` points. On a rule break, `error` says which.
struct PathOutline {
    std::vector<Point> points;
    std::string error;
};
PathOutline readPathData(const std::string& data, double documentHeight, int curveSamples = 16);

bool pointInRing(const Point& p, const std::vector<Point>& ring);

// Characters that may stand in an address as they are (unreserved ones and %XX escapes).
bool isReadyForAddress(const std::string& text);

struct CatalogueLevel {
    std::string world;
    std::string stage;
    std::string name;
    std::string file;
};

}  // namespace content
