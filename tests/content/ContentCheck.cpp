/*
 * Turns asset files and the strings inside them into checked values for the content tests. Text
 * goes in by readText, and loadLikeTheGame builds on it to make the zero-terminated buffer without
 * line breaks. readPathData splits path data into tokens, checks every coordinate through
 * plainNumber and yields a ring of points that pointInRing can test. Failures come back as an
 * empty optional, an error text or false, so a test can report them. The functions share no state
 * and can be called in any order.
 */
#include "ContentCheck.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace content {

// One slash is put between the two parts whatever they hold, so callers pass the relative path
// without a leading slash.
std::string assetPath(const std::string& relative) { return std::string(INKSTRIDE_ASSETS) + "/" + relative; }

std::optional<std::string> readText(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk; text mode would turn "\r\n" into "\n" on
    // Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file still ends as an empty string here, so nullopt stands only for a file that
    // could not be opened.
    text << in.rdbuf();
    return text.str();
}

std::vector<char> loadLikeTheGame(const std::string& path) {
    std::vector<char> buffer;
    if (auto text = readText(path)) {
        for (char c : *text) {
            // Only '\n' is dropped, and nothing takes its place: "1,2\n3,4" becomes "1,23,4",
            // while a '\r' stays in the text.
            if (c != '\n') {
                buffer.push_back(c);
            }
        }
    }
    // Added even when nothing was read, so the buffer holds at least this zero and data() can be
    // used as a C string.
    buffer.push_back('\0');
    return buffer;
}

// Scans the whole text by hand before converting it. "-12.5", ".5" and "5." pass; "1e3", " 5" and
// "5px" do not.
std::optional<double> plainNumber(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    // No digits on either side of the point rules out "", "-" and "."; an index short of the end
    // means something follows the number.
    if (digits == 0 || i != text.size()) {
        return std::nullopt;
    }
    return std::strtod(text.c_str(), nullptr);
}

namespace {

// SVG counts y downwards from the top, so y is flipped here: with a height of 1000, "10,200"
// becomes (10, 800). A second comma ends up in the y part, where plainNumber refuses it.
std::optional<Point> readPoint(const std::string& token, double documentHeight) {
    const auto comma = token.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    auto x = plainNumber(token.substr(0, comma));
    auto y = plainNumber(token.substr(comma + 1));
    if (!x || !y) {
        return std::nullopt;
    }
    return Point{*x, documentHeight - *y};
}

// Cubic Bezier curve from a to d with b and c as control points. At t = 0.5 the weights are 1/8,
// 3/8, 3/8 and 1/8.
Point cubic(const Point& a, const Point& b, const Point& c, const Point& d, double t) {
    const double u = 1 - t;
    return {u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
            u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
}

}  // namespace

PathOutline readPathData(const std::string& data, double documentHeight, int curveSamples) {
    PathOutline out;
    std::istringstream tokens(data);
    std::string token;
    std::string command;
    std::vector<Point> curve;
    Point current;
    bool closed = false;
    bool first = true;
    // Clears the points as well, so a caller never gets half an outline together with an error.
    auto fail = [&out](const std::string& why) {
        out.error = why;
        out.points.clear();
        return out;
    };
    while (tokens >> token) {
        if (closed) {
            return fail("data after Z (several subpaths make one outline; use separate paths)");
        }
        if (std::isalpha(static_cast<unsigned char>(token[0]))) {
            if (token.size() != 1) {
                return fail("command letter not standing alone: " + token);
            }
            // A new letter, Z included, may not cut off a curve that has only one or two of its
            // three points.
            if (!curve.empty()) {
                return fail("C needs its points in groups of three");
            }
            command = token;
            if (first && command != "M") {
                return fail("path must start with M");
            }
            first = false;
            if (command == "Z") {
                closed = true;
            } else if (command != "M" && command != "L" && command != "C") {
                return fail("command " + command + " is not read as intended (only M, L, C, Z)");
            }
            // The command stays in force for the points that follow, so "M 0,0 10,0 10,10 Z" is a
            // full outline of three points.
            continue;
        }
        if (command.empty() || command == "Z") {
            return fail("coordinates without a command: " + token);
        }
        auto point = readPoint(token, documentHeight);
        if (!point) {
            return fail("not a plain x,y point: " + token);
        }
        if (command == "C") {
            curve.push_back(*point);
            if (curve.size() == 3) {
                // The start of the curve is already in the outline, so sampling begins at 1, and
                // the end point is added exactly afterwards. With 16 samples that makes 15
                // computed points and 1 exact one.
                for (int i = 1; i < curveSamples; ++i) {
                    out.points.push_back(
                        cubic(current, curve[0], curve[1], curve[2], static_cast<double>(i) / curveSamples));
                }
                current = curve[2];
                out.points.push_back(current);
                curve.clear();
            }
        } else {
            current = *point;
            out.points.push_back(current);
        }
    }
    if (!closed) {
        return fail("path is not closed with Z");
    }
    if (!curve.empty()) {
        return fail("C needs its points in groups of three");
    }
    // Sampled points count too: one M and one C give 1 + 16 points by default, which is enough.
    if (out.points.size() < 3) {
        return fail("an outline needs at least three points");
    }
    return out;
}

// Even-odd test: a ray to the right of p flips the result at each edge it crosses. j trails i and
// starts at the last point, so the closing edge is covered without repeating the first point. An
// empty ring never enters the loop and gives false.
bool pointInRing(const Point& p, const std::vector<Point>& ring) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        // The edge must have one end above p.y and one not above it. That counts a shared corner
        // once and also rules out a.y == b.y, so the division cannot be by zero. For a square from
        // 0 to 10 and p = (5, 5), only the edge at x = 10 flips the result.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

bool isReadyForAddress(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            continue;
        }
        // Both hex digits must be there: "%20" passes, "%2" at the end does not. The loop's own
        // step moves past the third character. Empty text passes as a whole.
        if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace content
