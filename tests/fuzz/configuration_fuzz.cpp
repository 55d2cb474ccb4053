// The Configuration.xml reader on arbitrary bytes, then every catalogue query the menus make. Whatever
// it accepts has every tuning value within its range, and the numbers the game turns into whole ones
// convert without overflow (run under -fsanitize=float-cast-overflow).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/GameConfiguration.h"
#include "app/TuningRanges.h"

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

    const std::pair<const char*, double> values[] = {
        {"WindowResolutionX", config->getWindowResolutionX()},
        {"WindowResolutionY", config->getWindowResolutionY()},
        {"DevelopmentModeMinZoom", config->getDevelopmentModeMinZoom()},
        {"DevelopmentModeMaxZoom", config->getDevelopmentModeMaxZoom()},
        {"DevelopmentModeDefaultZoom", config->getDevelopmentModeDefaultZoom()},
        {"CurveResolution", config->getCurveResolution()},
        {"BaseSpeed", config->getBaseSpeed()},
        {"RotationSpeed", config->getRotationSpeed()},
        {"BoostSpeed", config->getBoostSpeed()},
        {"BoostAcceleration", config->getBoostAcceleration()},
        {"BoostDeacceleration", config->getBoostDeacceleration()},
    };
    for (const auto& [element, value] : values) {
        const TuningRange* range = findTuningRange(element);
        // The range is checked in double; the value kept is a float, which may round to just past an end.
        if (!range || !(value >= static_cast<float>(range->min) && value <= static_cast<float>(range->max)))
            std::abort();
    }
    const int percent = zoomSliderPercent(config->getDevelopmentModeDefaultZoom(), config->getDevelopmentModeMinZoom(),
                                          config->getDevelopmentModeMaxZoom());
    if (percent < 0 || percent > 100) std::abort();
    return 0;
}
