/*
 * Parses SVG text into track and obstacle outlines plus the start, finish and star times, and
 * notes each broken rule as a line in problems. readLevel cleans the text, parses it and walks the
 * groups, handing the game element to readGame and path data to readPathData. Missing basics, such
 * as the root, its size or a first group, end the reading early; a fault in a single shape costs
 * only that shape. A level is therefore complete only if problems is empty.
 */
#include "LevelFile.h"

#include <cstdlib>
#include <cstring>
#include <rapidxml/rapidxml.hpp>

namespace content {

namespace {

std::string name(const rapidxml::xml_base<>* node) { return std::string(node->name(), node->name_size()); }

// The reader takes the numeric prefix of width and height ("11250px" reads as 11250).
bool numericPrefix(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text;
}

// A table ties each attribute to its target, so all fields go through the same check. A bad one is
// reported and skipped, which lets one run name every missing attribute; its target keeps the
// value it had.
void readGame(const rapidxml::xml_node<>* game, LevelFile& level) {
    // Counted before anything is checked, so a second game element is noticed even though its
    // values overwrite those of the first.
    ++level.gameElements;
    struct Field {
        const char* attribute;
        double* target;
    };
    double startX = 0, startY = 0, finishX = 0, finishY = 0;
    const Field fields[] = {{"x", &startX},
                            {"y", &startY},
                            {"startRotation", &level.startRotation},
                            {"levelFinishZoom", &level.finishZoom},
                            {"levelFinishX", &finishX},
                            {"levelFinishY", &finishY},
                            {"timeForThreeStars", &level.threeStars},
                            {"timeForTwoStars", &level.twoStars}};
    for (const Field& field : fields) {
        auto* attribute = game->first_attribute(field.attribute);
        // A missing attribute and one that is no plain number end up the same. "100px" is refused
        // here, though the svg width and height would accept it.
        auto value = attribute ? plainNumber(attribute->value()) : std::nullopt;
        if (!value) {
            level.problems.push_back(std::string("game element lacks a plain number in ") + field.attribute);
            continue;
        }
        *field.target = *value;
    }
    // Taken as written, without the flip that path points get: the game element already gives its
    // positions with y counted upwards from the bottom.
    level.start = {startX, startY};
    level.finish = {finishX, finishY};
}

}  // namespace

LevelFile readLevel(const std::string& svgText) {
    LevelFile level;
    std::vector<char> buffer;
    for (char c : svgText) {
        if (c != '\n') {
            buffer.push_back(c);
        }
    }
    buffer.push_back('\0');
    // RapidXML works inside the buffer and its nodes point into it, so the buffer must be
    // writable, end with a zero and outlive the document.
    rapidxml::xml_document<> document;
    try {
        // Without data nodes, text between elements does not show up as children in the loops
        // below.
        document.parse<rapidxml::parse_no_data_nodes>(buffer.data());
    } catch (const rapidxml::parse_error& error) {
        level.problems.push_back(std::string("XML does not parse: ") + error.what());
        return level;
    }
    auto* svg = document.first_node("svg");
    if (!svg) {
        level.problems.push_back("no svg root element");
        return level;
    }
    double width = 0, height = 0;
    auto* widthAttribute = svg->first_attribute("width");
    auto* heightAttribute = svg->first_attribute("height");
    // The null checks come first in each pair, so numericPrefix never gets a missing attribute.
    // Width only has to be readable; height is used further on to flip the y of the path points.
    if (!widthAttribute || !numericPrefix(widthAttribute->value(), width) || !heightAttribute ||
        !numericPrefix(heightAttribute->value(), height)) {
        level.problems.push_back("svg needs numeric width and height attributes");
        return level;
    }
    auto* firstGroup = svg->first_node("g");
    if (!firstGroup) {
        level.problems.push_back("no group (g element) in the drawing");
        return level;
    }
    // From the first group on, every sibling is read as a group, whatever its name.
    for (auto* group = firstGroup; group; group = group->next_sibling()) {
        // The type holds for the whole group and starts empty for each one. The entity is looked
        // up before the shapes are walked, so it may stand after the paths it describes.
        std::string type;
        if (auto* entity = group->first_node("entity")) {
            if (auto* typeAttribute = entity->first_attribute("type")) {
                type = typeAttribute->value();
            }
        }
        for (auto* shape = group->first_node(); shape; shape = shape->next_sibling()) {
            const std::string tag = name(shape);
            if (tag == "game") {
                readGame(shape, level);
            } else if (tag == "rect") {
                level.problems.push_back("rect elements are reported as an unknown type; draw paths");
            } else if (tag == "g" && shape->first_node("path")) {
                // Only a path directly inside the nested group sets this off; a nested group
                // without one is passed over silently, as are other unknown tags.
                level.problems.push_back("paths in a nested group are never read");
            } else if (tag == "path") {
                auto* data = shape->first_attribute("d");
                // A group without an entity, or with an empty type, holds track paths.
                const std::string pathType = type.empty() ? "track" : type;
                if (!data) {
                    level.problems.push_back("path without d attribute");
                    continue;
                }
                if (pathType != "track" && pathType != "obstacle") {
                    level.problems.push_back("path of unknown type " + pathType);
                    continue;
                }
                PathOutline outline = readPathData(data->value(), height);
                if (!outline.error.empty()) {
                    // The broken path is left out and the walk goes on. If it was the only track,
                    // "no track path" is reported as well.
                    level.problems.push_back(pathType + " path: " + outline.error);
                    continue;
                }
                (pathType == "track" ? level.tracks : level.obstacles).push_back(std::move(outline.points));
            }
        }
    }
    // Checked after all groups are read, because the game element may stand in any of them; none
    // and two are both wrong.
    if (level.gameElements != 1) {
        level.problems.push_back("expected exactly one game element, found " + std::to_string(level.gameElements));
    }
    if (level.tracks.empty()) {
        level.problems.push_back("no track path");
    }
    return level;
}

}  // namespace content
