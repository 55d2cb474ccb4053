// Reading Configuration.xml: the catalogue, the tuning values and every way the file can be broken.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "AppTestSupport.h"
#include "app/GameConfiguration.h"

namespace {

std::string fixturePath() { return apptest::fixturesDir() + "/Configuration.xml"; }

// The fixture with `from` replaced by `to` (which must occur), written to a file of its own.
std::string variant(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = apptest::readText(fixturePath());
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::string path = engine::test::makeTempDir("app-config-" + name) + "/Configuration.xml";
    apptest::writeText(path, text);
    return path;
}

TEST(GameConfiguration, ReadsTheTuningValuesAsWritten) {
    GameConfiguration config(fixturePath());
    ASSERT_TRUE(config.isLoaded()) << config.getLoadError();
    EXPECT_FLOAT_EQ(config.getWindowResolutionX(), 1280.5f);
    EXPECT_EQ(config.getWindowResolutionY(), 0.f);  // empty element
    EXPECT_FLOAT_EQ(config.getDevelopmentModeMinZoom(), 0.05f);
    EXPECT_FLOAT_EQ(config.getDevelopmentModeMaxZoom(), 1.45f);
    EXPECT_FLOAT_EQ(config.getDevelopmentModeDefaultZoom(), 0.5f);
    EXPECT_EQ(config.getCurveResolution(), 24);  // "24 segments": the leading digits
    EXPECT_FLOAT_EQ(config.getBaseSpeed(), 550.f);
    EXPECT_FLOAT_EQ(config.getRotationSpeed(), 3.5f);
    EXPECT_FLOAT_EQ(config.getBoostSpeed(), 400.f);
    EXPECT_FLOAT_EQ(config.getBoostAcceleration(), 2.5f);
    EXPECT_FLOAT_EQ(config.getBoostDeacceleration(), 1.5f);
    // Exactly "1" is true: "true" and "01" are false.
    EXPECT_TRUE(config.isCollisionEnabled());
    EXPECT_FALSE(config.isLevelUnlockingEnabled());
    EXPECT_FALSE(config.isDevelopmentUIEnabled());
}

TEST(GameConfiguration, CatalogueNavigation) {
    GameConfiguration config(fixturePath());
    ASSERT_TRUE(config.isLoaded()) << config.getLoadError();
    ASSERT_EQ(config.getWorlds().size(), 1u);
    EXPECT_EQ(config.getStagesCount(), 2);
    ASSERT_EQ(config.getLevels(0, 1).size(), 3u);
    GameConfiguration::Level expected{{"world_name", "World1"}, {"stage_name", "Stage2"}, {"level_name", "2-&3"},
                                      {"level_file", "Level6"}, {"level_color_r", "46"},  {"level_color_g", "7"},
                                      {"level_color_b", "180"}};
    EXPECT_EQ(config.getLevels(0, 1)[2], expected);
    EXPECT_EQ(config.getLevelName(0, 0, 1), "1-2");
    // The line break inside the element's text is gone before parsing.
    EXPECT_EQ(config.getLevels(0, 0)[1].at("level_file"), "Level2");

    EXPECT_TRUE(config.hasNextLevel(0, 0, 2));  // the next stage
    EXPECT_TRUE(config.hasNextLevel(0, 1, 1));
    EXPECT_FALSE(config.hasNextLevel(0, 1, 2));
    EXPECT_TRUE(config.isLastLevelOfStage(0, 0, 2));
    EXPECT_FALSE(config.isLastLevelOfStage(0, 0, 1));
    EXPECT_FALSE(config.hasPreviousLevel(0, 0));
    EXPECT_TRUE(config.hasPreviousLevel(1, 0));
    EXPECT_TRUE(config.hasPreviousLevel(0, 1));
    EXPECT_TRUE(config.isFirstLevelOfStage(1, 0));
    EXPECT_FALSE(config.isFirstLevelOfStage(0, 2));
    EXPECT_THROW(config.getLevels(0, 2), std::out_of_range);
}

TEST(GameConfiguration, StageColourKeepsTheLowEightBits) {
    GameConfiguration config(fixturePath());
    ASSERT_TRUE(config.isLoaded()) << config.getLoadError();
    EXPECT_EQ(config.getStageColor(0), engine::Color3B(44, 118, 255));  // r=300, b=-1
    EXPECT_EQ(config.getStageColor(1), engine::Color3B(46, 7, 180));
}

TEST(GameConfiguration, LaterWorldsKeepTheStagesOfTheWorldsBefore) {
    std::string path = variant("two-worlds", "    </World>\n</Config>",
                               "    </World>\n    <World name=\"World2\"><Stage name=\"S\" r=\"1\" g=\"2\" b=\"3\">"
                               "<Level name=\"x\">X</Level></Stage></World>\n</Config>");
    GameConfiguration config(path);
    ASSERT_TRUE(config.isLoaded()) << config.getLoadError();
    EXPECT_EQ(config.getStagesCount(), 3);
    EXPECT_EQ(config.getStages(0).size(), 2u);
    EXPECT_EQ(config.getStages(1).size(), 3u);
    EXPECT_EQ(config.getStages(1)[2][0].at("world_name"), "World2");
}

TEST(GameConfiguration, BrokenFilesAreReportedWithTheFileAndTheProblem) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* problem;
    } cases[] = {
        {"xml-error", "</CurveResolution>", "</CurveResolution", "XML error: expected >"},
        {"no-end", "</Config>", "", "XML error: unexpected end of data"},
        {"truncated", "</Config>", "<Level", "XML error"},
        {"no-root", "<Config>", "<Settings>", "no <Config>"},
        {"missing-element", "<BoostSpeed>400</BoostSpeed>", "", "missing element <BoostSpeed>"},
        {"renamed-element", "<CollisionEnabled>1</CollisionEnabled>", "<collisionEnabled>1</collisionEnabled>",
         "missing element <CollisionEnabled>"},
        {"world-name", "<World name=\"World1\">", "<World>", "<World> without a name"},
        {"stage-name", "<Stage name=\"Stage2\"", "<Stage", "<Stage> of world \"World1\" without a name"},
        {"level-name", "<Level name=\"2-1\">", "<Level>", "<Level> of stage \"Stage2\" without a name"},
        {"colour-missing", "g=\"7\" ", "", "stage \"Stage2\" has no g attribute"},
        {"colour-text", "b=\"180\"", "b=\"blue\"", "b=\"blue\" is not a decimal integer"},
        {"colour-range", "b=\"180\"", "b=\"99999999999\"", "is not a decimal integer"},
        {"no-world", "<World name=\"World1\">", "<Worlds name=\"World1\">", "no <World>"},
        {"empty-stage",
         "<Level name=\"2-1\">Level4</Level>\n            <Level name=\"2-2\">Level5</Level>\n"
         "            <Level name=\"2-&amp;3\">Level6</Level>",
         "", "stage \"Stage2\" has no <Level>"},
        {"after-world", "</World>", "</World><BaseSpeed>1</BaseSpeed>", "<BaseSpeed> after the first <World>"},
        {"stray-in-stage", "<Level name=\"2-1\">", "<Note/><Level name=\"2-1\">", ""},
        {"stray-in-world", "</Stage>\n    </World>", "</Stage><Note/></World>", "<Note> in world \"World1\""},
    };
    for (const Case& c : cases) {
        std::string path = variant(c.name, c.from, c.to);
        GameConfiguration config(path);
        if (std::string(c.problem).empty()) {
            // Elements before the first <Level> of a stage are skipped, as the catalogue walk allows.
            EXPECT_TRUE(config.isLoaded()) << c.name << ": " << config.getLoadError();
            continue;
        }
        EXPECT_FALSE(config.isLoaded()) << c.name;
        EXPECT_EQ(config.getLoadError().rfind(path + ": ", 0), 0u) << c.name << ": " << config.getLoadError();
        EXPECT_NE(config.getLoadError().find(c.problem), std::string::npos) << c.name << ": " << config.getLoadError();
        EXPECT_TRUE(config.getWorlds().empty()) << c.name;
        EXPECT_EQ(config.getStagesCount(), 0) << c.name;
    }
}

TEST(GameConfiguration, MissingEmptyAndDeeplyNestedFilesAreRefused) {
    std::string dir = engine::test::makeTempDir("app-config-files");
    GameConfiguration missing(dir + "/Configuration.xml");
    EXPECT_NE(missing.getLoadError().find("missing, empty or unreadable"), std::string::npos);
    GameConfiguration notFound("");
    EXPECT_EQ(notFound.getLoadError(), "Configuration.xml: not found in the assets");

    // Quoted "/>" must not hide an open element from the depth check.
    for (const char* tag : {"<a>", "<a b=\"/>\">", "<a b='/>'>"}) {
        std::string deep = "<Config>";
        for (int i = 0; i < 100000; ++i) deep += tag;
        apptest::writeText(dir + "/deep.xml", deep);
        GameConfiguration nested(dir + "/deep.xml");
        EXPECT_NE(nested.getLoadError().find("nested too deeply"), std::string::npos) << tag << nested.getLoadError();
    }
}

TEST(GameConfiguration, NumbersIgnoreTheProcessLocale) {
    // A German locale reads "0,5" for a half; the configuration must still read "0.5" as one.
    std::string dir = engine::test::makeTempDir("app-locale");
    std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
    setenv("LOCPATH", dir.c_str(), 1);
    std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);  // the locale is really in effect

    GameConfiguration config(fixturePath());
    std::setlocale(LC_ALL, previous.c_str());
    unsetenv("LOCPATH");
    ASSERT_TRUE(config.isLoaded()) << config.getLoadError();
    EXPECT_FLOAT_EQ(config.getDevelopmentModeDefaultZoom(), 0.5f);
    EXPECT_FLOAT_EQ(config.getRotationSpeed(), 3.5f);
}

}  // namespace

namespace {

TEST(GameConfigurationOverride, ATestsConfigurationIsTheOneForItsScopeAndThePreviousOneComesBack) {
    GameConfiguration* shared = GameConfiguration::get();
    const std::string text = apptest::readText(fixturePath());
    {
        GameConfiguration::Override outer(GameConfiguration::fromText(text, "outer.xml"));
        ASSERT_TRUE(outer.get()->isLoaded()) << outer.get()->getLoadError();
        EXPECT_EQ(GameConfiguration::get(), outer.get());
        EXPECT_EQ(GameConfiguration::get()->getLevelName(0, 1, 2), "2-&3");
        {
            std::string changed = text;
            changed.replace(changed.find("<BaseSpeed>550"), 14, "<BaseSpeed>123");
            GameConfiguration::Override inner(GameConfiguration::fromText(changed, "inner.xml"));
            EXPECT_EQ(GameConfiguration::get(), inner.get());
            EXPECT_FLOAT_EQ(GameConfiguration::get()->getBaseSpeed(), 123.f);
        }
        EXPECT_EQ(GameConfiguration::get(), outer.get());
        EXPECT_FLOAT_EQ(GameConfiguration::get()->getBaseSpeed(), 550.f);
    }
    EXPECT_EQ(GameConfiguration::get(), shared);
}

}  // namespace
