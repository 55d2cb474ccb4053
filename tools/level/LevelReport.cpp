/*
 * Reads a level file with the game's parser, triangulates its first track and collects what would
 * keep it from being played. inspectLevel() makes the report with its physics world first, then
 * the parser that works in that world, and findProblems() fills in the surface and the problems.
 * checkLines() and dumpJson() only read the finished report and turn it into text. The observer
 * passed in sees one run of progress across parsing and triangulation, closed by a DONE report.
 */
#include "LevelReport.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>

#include "level/Finish.h"
#include "level/Level.h"
#include "level/LevelCheck.h"
#include "level/LevelParser.h"
#include "level/Obstacle.h"
#include "level/Track.h"
#include "level/Triangulation.h"

namespace {

using Ring = std::vector<engine::Vec2>;

// Nine significant digits are enough to get the same float back: 0.1f is written as 0.100000001.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string jsonPoints(const Ring& points) {
    std::string out = "[";
    for (size_t i = 0; i < points.size(); ++i) {
        if (i) out += ",";
        out += "[";
        out += number(points[i].x);
        out += ",";
        out += number(points[i].y);
        out += "]";
    }
    return out + "]";
}

// Both lists must run in the same order, with at least one outline for each shape, as outlines[i]
// is taken for shapes[i].
template <typename Shape>
std::string jsonShapes(const std::vector<Shape*>& shapes, const std::vector<Ring>& outlines) {
    std::string out = "[";
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (i) out += ",";
        out += "\n    {\"points\": " + jsonPoints(outlines[i]) + ", \"clean\": " + jsonPoints(shapes[i]->cleanPath()) +
               "}";
    }
    return out + (shapes.empty() ? "]" : "\n  ]");
}

// Sums signed areas in the x-y plane, three vertices to a triangle; z is ignored. (0,0), (4,0),
// (0,3) gives 0.5 * (4 * 3 - 0 * 0) = 6, and the same corners clockwise give -6. The differences
// are taken in double to keep precision far from the origin.
double area(const std::vector<engine::Vec3>& triangles) {
    double sum = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const engine::Vec3 &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
        sum += 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
    }
    return sum;
}

void findProblems(LevelReport& inspection, float sensorRadius, const LevelBuildObserver& observer) {
    const LevelParser& parser = *inspection.parser;
    auto& problems = inspection.problems;
    // A refused level keeps an empty surface and no problems; the parser's messages have to tell
    // why.
    if (parser.isRefused()) return;
    const std::vector<Track*> tracks = parser.getTracks();
    if (!tracks.empty()) {
        std::vector<Ring> holes;
        for (const Obstacle* obstacle : parser.getObstacles()) holes.push_back(obstacle->cleanPath());
        constexpr float start = LevelBuildProgress::SURFACE_START;
        constexpr float span = LevelBuildProgress::PRE_RENDER_START - start;
        // The triangulation's own 0..1 is mapped onto the stretch between SURFACE_START and
        // PRE_RENDER_START, so done = 0.5 reports the middle of it. The observer's answer is
        // passed on to the triangulation; without an observer the answer is to go on.
        inspection.surface = triangulate(tracks.front()->cleanPath(), holes, [&](float done) {
            return !observer || observer(LevelBuildProgress{LevelBuildProgress::Phase::SURFACE, start + span * done});
        });
    }
    // This assignment replaces the whole list, so the surface message can only be put in after it.
    problems = findLevelProblems(parser, sensorRadius);
    // Right after the messages about the track, where the checker always said it.
    if (!tracks.empty() && inspection.surface.empty()) problems.insert(problems.begin(), Level::EMPTY_SURFACE_MESSAGE);
}

}  // namespace

// Defined here and not in the header, because the unique_ptr members need the full b2World and
// LevelParser types to destroy them. The world has no gravity.
LevelReport::LevelReport() : world(std::make_unique<b2World>(b2Vec2(0.f, 0.f))) {}
LevelReport::~LevelReport() = default;

// Null means that the file could not be read. A file that was read but is wrong still gives a
// report, with the reasons in the parser's messages and the problems.
std::unique_ptr<LevelReport> inspectLevel(const std::string& path, int curveResolution, float sensorRadius,
                                          std::string& error, const LevelBuildObserver& observer) {
    std::string svg, problem;
    if (!LevelParser::readLevelFile(path, svg, problem)) {
        error = "can't read " + path + ": " + problem;
        return nullptr;
    }
    auto inspection = std::make_unique<LevelReport>();
    // The parser gets a bare pointer to the report's world. The parser member is declared after
    // the world and is therefore destroyed before it.
    inspection->parser =
        std::make_unique<LevelParser>(inspection->world.get(), LevelParser::Text{path, svg}, curveResolution, observer);
    findProblems(*inspection, sensorRadius, observer);
    if (observer) observer(LevelBuildProgress{LevelBuildProgress::Phase::DONE, 1.f});
    return inspection;
}

std::vector<std::string> checkLines(const LevelReport& inspection) {
    std::vector<std::string> lines;
    // A copy of each message, as the line breaks are replaced in it while the report stays
    // untouched.
    for (std::string message : inspection.parser->getMessages()) {
        for (char& c : message) {
            if (c == '\n') c = ' ';
        }
        lines.push_back(message);
    }
    lines.insert(lines.end(), inspection.problems.begin(), inspection.problems.end());
    return lines;
}

std::string dumpJson(const LevelReport& inspection) {
    const LevelParser& parser = *inspection.parser;
    std::string out = "{\n";
    out += "  \"height\": " + number(parser.getDocumentHeight()) + ",\n";
    out += "  \"tracks\": " + jsonShapes(parser.getTracks(), parser.getTrackOutlines()) + ",\n";
    out += "  \"obstacles\": " + jsonShapes(parser.getObstacles(), parser.getObstacleOutlines()) + ",\n";
    // The key is written either way, so a reader finds null for a level without a finish.
    if (const Finish* finish = parser.getFinish()) {
        engine::Vec2 centre = finish->getCenterOfCircle();
        out += "  \"finish\": {\"x\": " + number(centre.x) + ", \"y\": " + number(centre.y) + "},\n";
    } else {
        out += "  \"finish\": null,\n";
    }
    engine::Vec2 start = parser.getStartPosition();
    out += "  \"start\": {\"x\": " + number(start.x) + ", \"y\": " + number(start.y) +
           ", \"rotation\": " + number(parser.getStartRotation()) + "},\n";
    out += "  \"finishZoom\": " + number(parser.getLevelFinishZoom()) + ",\n";
    out += "  \"timeForThreeStars\": " + number(parser.getTimeForThreeStars()) + ",\n";
    out += "  \"timeForTwoStars\": " + number(parser.getTimeForTwoStars()) + ",\n";
    out += "  \"messages\": [";
    const auto& messages = parser.getMessages();
    for (size_t i = 0; i < messages.size(); ++i) out += (i ? ", " : "") + jsonString(messages[i]);
    out += "],\n";
    // The surface is a flat list with three vertices per triangle.
    out += "  \"surface\": {\"triangles\": " + std::to_string(inspection.surface.size() / 3) +
           ", \"area\": " + number(area(inspection.surface)) + "}\n";
    return out + "}\n";
}
