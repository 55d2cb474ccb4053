#pragma once
// How a screenshot is compared with its reference: a pixel differs when a colour channel differs by
// more than a threshold; the frame as a whole may have a small fraction of differing pixels (edges of
// moving things, particles), a strict region none at all (texts: a wrong digit is a few dozen pixels).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace imagecompare {

// Pixels, from the top-left corner of the picture.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
    std::string name;
};

struct Result {
    size_t pixels = 0;
    size_t differing = 0;                   // in the whole frame
    int largest = 0;                        // largest channel difference anywhere
    std::vector<size_t> differingInRegion;  // per strict region
    std::vector<uint8_t> marks;             // RGBA: red where a pixel differs, for a picture of it
};

// Both pictures RGBA, rows from the top, `width` x `height`.
inline Result compare(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, int width, int height,
                      int threshold, const std::vector<Region>& strict) {
    Result result;
    result.pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    result.marks.assign(result.pixels * 4, 0);
    result.differingInRegion.assign(strict.size(), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            int d = 0;
            for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(expected[i * 4 + c]) - int(actual[i * 4 + c])));
            result.largest = std::max(result.largest, d);
            result.marks[i * 4 + 3] = 255;
            if (d <= threshold) continue;
            ++result.differing;
            result.marks[i * 4] = 255;
            for (size_t r = 0; r < strict.size(); ++r) {
                const Region& region = strict[r];
                if (x >= region.x && x < region.x + region.width && y >= region.y && y < region.y + region.height)
                    ++result.differingInRegion[r];
            }
        }
    }
    return result;
}

inline bool passes(const Result& result, double maxDifferingFraction) {
    for (size_t n : result.differingInRegion)
        if (n > 0) return false;
    return static_cast<double>(result.differing) <= maxDifferingFraction * static_cast<double>(result.pixels);
}

// The strict regions of a reference, one a line: "X Y WIDTH HEIGHT NAME..." (pixels from the top
// left); empty lines and lines from "#" on are skipped. Nothing on a line that is not of this form.
inline std::optional<std::vector<Region>> parseRegions(const std::string& text, std::string& error) {
    std::vector<Region> regions;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream fields(line);
        Region region;
        if (!(fields >> region.x >> region.y >> region.width >> region.height) || region.x < 0 || region.y < 0 ||
            region.width <= 0 || region.height <= 0) {
            error = "line " + std::to_string(number) + ": not \"X Y WIDTH HEIGHT NAME\"";
            return std::nullopt;
        }
        std::getline(fields >> std::ws, region.name);
        regions.push_back(region);
    }
    return regions;
}

}  // namespace imagecompare
