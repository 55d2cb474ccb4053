/*
 * Parses the configuration, checks its settings and then walks worlds, stages and levels,
 * gathering what it accepts and a message for each problem in one Catalogue. A problem in one
 * setting or element doesn't stop the others from being checked, but an element that is turned
 * down is skipped with everything inside it. Only a parse error or a missing root element ends the
 * reading early. The small helpers ahead of the reader decide what counts as a colour channel or a
 * usable name.
 */
#include "Catalogue.h"

#include <cctype>
#include <cstdlib>
#include <rapidxml/rapidxml.hpp>

namespace content {

namespace {

// Without data nodes, loose text between elements doesn't turn up as a nameless child in the walks
// below; an element's text is still found in its value. The XML declaration becomes a node of its
// own, which the lookup of Config by name passes over.
constexpr int kParseFlags = rapidxml::parse_no_data_nodes | rapidxml::parse_declaration_node;

std::string text(const rapidxml::xml_node<>* node) {
    return node ? std::string(node->value(), node->value_size()) : std::string();
}

const rapidxml::xml_attribute<>* attribute(const rapidxml::xml_node<>* node, const char* name) {
    return node->first_attribute(name);
}

// The search for a point turns down fractions even when they are whole in value: "255" passes,
// while "12.0", "256" and "-1" don't.
bool isColourChannel(const std::string& value) {
    auto number = plainNumber(value);
    return number && value.find('.') == std::string::npos && *number >= 0 && *number <= 255;
}

// Level names go into share addresses unencoded; file, stage and world names become
// folder names.
bool isPlainName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127, hence the cast.
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '_' && c != '.' && c != '~') {
            return false;
        }
    }
    return true;
}

}  // namespace

// A caller has to look at both parsed and problems: parsed only says that the XML was well formed,
// and stays true when Config is missing or settings are wrong.
Catalogue readCatalogue(const std::string& configurationPath) {
    Catalogue result;
    // rapidxml parses in place and its nodes point into this buffer, so it must stay alive and
    // unchanged as long as the document is used. What goes into the result is copied into strings.
    std::vector<char> buffer = loadLikeTheGame(configurationPath);
    rapidxml::xml_document<> document;
    try {
        document.parse<kParseFlags>(buffer.data());
    } catch (const rapidxml::parse_error& error) {
        result.parseError = error.what();
        return result;
    }
    result.parsed = true;
    auto* config = document.first_node("Config");
    if (!config) {
        result.problems.push_back("no Config root element");
        return result;
    }

    static const char* const kNumbers[] = {
        "WindowResolutionX",          "WindowResolutionY",  "DevelopmentModeMinZoom", "DevelopmentModeMaxZoom",
        "DevelopmentModeDefaultZoom", "BaseSpeed",          "RotationSpeed",          "BoostSpeed",
        "BoostAcceleration",          "BoostDeacceleration"};
    static const char* const kFlags[] = {"CollisionEnabled", "LevelUnlockingEnabled", "DevelopmentUIEnabled"};
    // Looks up a setting that should appear exactly once. A missing one is reported here and comes
    // back as null, so the callers' null checks skip it without a second message. For a duplicate
    // the first is returned and its value still gets checked.
    auto single = [&](const char* name) -> const rapidxml::xml_node<>* {
        auto* node = config->first_node(name);
        if (!node) {
            result.problems.push_back(std::string("missing ") + name);
        } else if (node->next_sibling(name)) {
            result.problems.push_back(std::string(name) + " appears twice; only the first counts");
        }
        return node;
    };
    for (const char* name : kNumbers) {
        if (auto* node = single(name); node && !plainNumber(text(node))) {
            result.problems.push_back(std::string(name) + " is not a plain number: '" + text(node) + "'");
        }
    }
    for (const char* name : kFlags) {
        // Compared as text, so "true", "01" or "1.0" is reported too.
        if (auto* node = single(name); node && text(node) != "0" && text(node) != "1") {
            result.problems.push_back(std::string(name) + " must be 0 or 1, is '" + text(node) + "'");
        }
    }
    if (auto* node = single("CurveResolution")) {
        auto value = plainNumber(text(node));
        // "2" passes, while "1" and "4.0" don't. On a bad value curveResolution keeps its initial
        // 0.
        if (!value || text(node).find('.') != std::string::npos || *value < 2) {
            result.problems.push_back("CurveResolution must be a whole number of at least 2");
        } else {
            result.curveResolution = static_cast<int>(*value);
        }
    }

    // The reader starts at the first World and then takes every following sibling as a
    // world, every child of a world as a stage and every child of a stage as a level.
    auto* world = config->first_node("World");
    if (!world) {
        result.problems.push_back("no World element");
    }
    // next_sibling() is called without a name on purpose, so that a setting placed after the first
    // World is met and reported. Elements before that World are not visited here.
    for (; world; world = world->next_sibling()) {
        const std::string worldTag(world->name(), world->name_size());
        if (worldTag != "World") {
            result.problems.push_back("element <" + worldTag + "> after the first World is read as a world");
            continue;
        }
        auto* worldName = attribute(world, "name");
        // A world turned down here adds none of its stages or levels to the result, and their
        // problems go unreported until its name is put right.
        if (!worldName || !isPlainName(worldName->value())) {
            result.problems.push_back("a World needs a plain name attribute");
            continue;
        }
        for (auto* stage = world->first_node(); stage; stage = stage->next_sibling()) {
            const std::string stageTag(stage->name(), stage->name_size());
            if (stageTag != "Stage") {
                result.problems.push_back("element <" + stageTag + "> inside a World is read as a stage");
                continue;
            }
            auto* stageName = attribute(stage, "name");
            if (!stageName || !isPlainName(stageName->value())) {
                result.problems.push_back("a Stage needs a plain name attribute");
                continue;
            }
            // A bad channel is only reported; unlike a bad name, it doesn't keep the stage out of
            // the result. Each channel is checked, so one stage can give three messages.
            for (const char* channel : {"r", "g", "b"}) {
                auto* value = attribute(stage, channel);
                if (!value || !isColourChannel(value->value())) {
                    result.problems.push_back(std::string("stage ") + stageName->value() + ": colour channel " +
                                              channel + " must be a whole number 0 to 255");
                }
            }
            // Added before the levels are read, so a stage without usable levels is listed as
            // well. Equal names are not merged.
            result.stageNames.push_back(stageName->value());
            int levelCount = 0;
            for (auto* level = stage->first_node(); level; level = level->next_sibling()) {
                const std::string levelTag(level->name(), level->name_size());
                if (levelTag != "Level") {
                    result.problems.push_back("element <" + levelTag + "> inside a Stage is read as a level");
                    continue;
                }
                auto* levelName = attribute(level, "name");
                const std::string file = text(level);
                // The name is checked before the file because the file's message quotes it.
                if (!levelName || !isPlainName(levelName->value())) {
                    result.problems.push_back(std::string("stage ") + stageName->value() +
                                              ": a Level needs a name that can stand in an address as it is");
                    continue;
                }
                if (!isPlainName(file)) {
                    result.problems.push_back("level " + std::string(levelName->value()) +
                                              ": file name must be plain, without spaces: '" + file + "'");
                    continue;
                }
                result.levels.push_back({worldName->value(), stageName->value(), levelName->value(), file});
                ++levelCount;
            }
            // Counts accepted levels only, so a stage whose levels were all turned down gets this
            // message on top of theirs.
            if (levelCount == 0) {
                result.problems.push_back(std::string("stage ") + stageName->value() + " has no levels");
            }
        }
    }
    return result;
}

}  // namespace content
