// The level catalogue of Configuration.xml, read the way the game's configuration reader
// walks it. Problems found on the way are collected instead of stopping the walk.
#pragma once

#include <string>
#include <vector>

#include "ContentCheck.h"

namespace content {

struct Catalogue {
    bool parsed = false;
    std::string parseError;
    std::vector<std::string> problems;
    std::vector<std::string> stageNames;  // every stage over all worlds, in order
    std::vector<CatalogueLevel> levels;
    int curveResolution = 0;
};

Catalogue readCatalogue(const std::string& configurationPath);

}  // namespace content
