// The shipped configuration and texts through the game's own readers.
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "ContentCheck.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"

namespace {

using content::assetPath;

// Two readers go over the same file and must agree: the game's GameConfiguration and the tests'
// readCatalogue. The game's reader is asked for world 0 throughout.
TEST(GameReaders, ConfigurationLoadsWithTheCatalogueOurWalkFinds) {
    GameConfiguration configuration(assetPath("Configuration.xml"));
    ASSERT_TRUE(configuration.isLoaded()) << configuration.getLoadError();
    const auto catalogue = content::readCatalogue(assetPath("Configuration.xml"));
    ASSERT_EQ(configuration.getStagesCount(), static_cast<int>(catalogue.stageNames.size()));
    // Offset into the catalogue, which lists the levels of all stages in one row. If stage 0 has 5
    // levels, level 0 of stage 1 is compared with entry 5.
    size_t levels = 0;
    for (int stage = 0; stage < configuration.getStagesCount(); ++stage) {
        const auto stageLevels = configuration.getLevels(0, stage);
        for (size_t level = 0; level < stageLevels.size(); ++level) {
            // If the game's reader finds more levels than the walk, at() throws and the test fails
            // instead of reading past the end.
            const auto& expected = catalogue.levels.at(levels + level);
            EXPECT_EQ(stageLevels[level].at("level_file"), expected.file);
            EXPECT_EQ(configuration.getLevelName(0, stage, static_cast<int>(level)), expected.name);
        }
        levels += stageLevels.size();
    }
    // Catches the opposite case, levels in the catalogue that the game's reader did not return.
    EXPECT_EQ(levels, catalogue.levels.size());
    EXPECT_EQ(configuration.getCurveResolution(), catalogue.curveResolution);
    // From here on the values are held against fixed expectations: the shipped file must have
    // collision and level unlocking on and the development UI off.
    EXPECT_TRUE(configuration.isCollisionEnabled());
    EXPECT_TRUE(configuration.isLevelUnlockingEnabled());
    EXPECT_FALSE(configuration.isDevelopmentUIEnabled());
    EXPECT_GT(configuration.getBaseSpeed(), 0);
    EXPECT_GT(configuration.getRotationSpeed(), 0);
    EXPECT_GT(configuration.getDevelopmentModeMinZoom(), 0);
}

TEST(GameReaders, EveryStageHasItsOwnColour) {
    GameConfiguration configuration(assetPath("Configuration.xml"));
    ASSERT_TRUE(configuration.isLoaded()) << configuration.getLoadError();
    for (int a = 0; a < configuration.getStagesCount(); ++a) {
        // b stays below a, so each pair is compared once: three stages give (1,0), (2,0) and
        // (2,1).
        for (int b = 0; b < a; ++b) {
            const auto ca = configuration.getStageColor(a);
            const auto cb = configuration.getStageColor(b);
            // Two stages clash only if red, green and blue all match; one differing channel is
            // enough.
            EXPECT_FALSE(ca.r == cb.r && ca.g == cb.g && ca.b == cb.b) << "stages " << b << " and " << a;
        }
    }
}

TEST(GameReaders, LanguageFilesAnswerEveryStageKey) {
    GameConfiguration configuration(assetPath("Configuration.xml"));
    ASSERT_TRUE(configuration.isLoaded()) << configuration.getLoadError();
    for (const char* file : {"Language/en.json", "Language/de.json"}) {
        auto text = content::readText(assetPath(file));
        ASSERT_TRUE(text.has_value()) << file;
        LanguageManager texts(*text);
        ASSERT_TRUE(texts.hasParsed()) << file;
        for (int stage = 0; stage < configuration.getStagesCount(); ++stage) {
            for (const std::string prefix : {"stagetitle", "stage"}) {
                const std::string key = prefix + std::to_string(stage);
                // Getting the key itself back counts as a missing text, so a text spelled exactly
                // like its key would fail as well.
                EXPECT_NE(texts.getStringForKey(key), key) << file << " lacks " << key;
            }
        }
    }
}

}  // namespace
