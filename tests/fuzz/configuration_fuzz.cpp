// The Configuration.xml reader on arbitrary bytes, then every catalogue query the menus make.

#include <cstdint>
#include <string>

#include "app/GameConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto config = GameConfiguration::fromText(text, "Configuration.xml");
    if (!config->isLoaded()) return 0;
    auto worlds = config->getWorlds();
    for (size_t w = 0; w < worlds.size(); ++w) {
        for (size_t s = 0; s < worlds[w].size(); ++s) {
            for (size_t l = 0; l < worlds[w][s].size(); ++l) {
                int world = static_cast<int>(w), stage = static_cast<int>(s), level = static_cast<int>(l);
                (void)config->getLevelName(world, stage, level);
                (void)config->hasNextLevel(world, stage, level);
                (void)config->isLastLevelOfStage(world, stage, level);
            }
        }
    }
    for (int stage = 0; stage < static_cast<int>(worlds.at(0).size()); ++stage) (void)config->getStageColor(stage);
    return 0;
}
