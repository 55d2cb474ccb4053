// Reading Configuration.xml: the catalogue, the tuning values and every way the file can be broken.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "AppTestSupport.h"
#include "app/GameConfiguration.h"
#include "app/TuningRanges.h"

namespace {

// Feeds GameConfiguration one good file and many damaged copies of it, and checks the values, the
// catalogue and the error texts. Most tests start from the fixture: `variant` writes an altered
// copy to disk for the path constructor, while the value and range tests edit the text in memory
// and pass it to GameConfiguration::fromText. A failed load shows in isLoaded and getLoadError, so
// the tests look there before they trust a value. The last test swaps the configuration that
// GameConfiguration::get returns, for a limited scope.
std::string fixturePath() { return apptest::fixturesDir() + "/Configuration.xml"; }

// The fixture with `from` replaced by `to` (which must occur), written to a file of its own.
std::string variant(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = apptest::readText(fixturePath());
    // Only the first occurrence is replaced, so `from` has to be long enough to name the intended
    // place.
    size_t at = text.find(from);
    // A non-fatal check, because gtest's ASSERT macros need a function returning void. When `from`
    // is absent the fixture is written unchanged and the test goes on with this failure recorded.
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
    EXPECT_EQ(config.getWindowResolutionY(), 720.f);
    EXPECT_FLOAT_EQ(config.getDevelopmentModeMinZoom(), 0.05f);
    EXPECT_FLOAT_EQ(config.getDevelopmentModeMaxZoom(), 1.45f);
    EXPECT_FLOAT_EQ(config.getDevelopmentModeDefaultZoom(), 0.5f);
    EXPECT_EQ(config.getCurveResolution(), 24);  // " 24 ": blanks around a number are fine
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
    // A level is a flat map of strings that repeats its world's and stage's names and the stage's
    // colour. The colour parts stay text here, and the name holds a plain ampersand where the file
    // has an escaped one.
    GameConfiguration::Level expected{{"world_name", "World1"}, {"stage_name", "Stage2"}, {"level_name", "2-&3"},
                                      {"level_file", "Level6"}, {"level_color_r", "46"},  {"level_color_g", "7"},
                                      {"level_color_b", "180"}};
    EXPECT_EQ(config.getLevels(0, 1)[2], expected);
    EXPECT_EQ(config.getLevelName(0, 0, 1), "1-2");
    // The line break inside the element's text is gone before parsing.
    EXPECT_EQ(config.getLevels(0, 0)[1].at("level_file"), "Level2");

    EXPECT_TRUE(config.hasNextLevel(0, 0, 2));  // the next stage
    EXPECT_TRUE(config.hasNextLevel(0, 1, 1));
    // Stage 1 is the last of two and level 2 the last of its three, so nothing follows.
    EXPECT_FALSE(config.hasNextLevel(0, 1, 2));
    EXPECT_TRUE(config.isLastLevelOfStage(0, 0, 2));
    EXPECT_FALSE(config.isLastLevelOfStage(0, 0, 1));
    EXPECT_FALSE(config.hasPreviousLevel(0, 0));
    EXPECT_TRUE(config.hasPreviousLevel(1, 0));
    EXPECT_TRUE(config.hasPreviousLevel(0, 1));
    // The stage comes first and the level second: (1, 0) is the opening level of stage 1, while
    // (0, 2) is the third level of stage 0.
    EXPECT_TRUE(config.isFirstLevelOfStage(1, 0));
    EXPECT_FALSE(config.isFirstLevelOfStage(0, 2));
    // The fixture has stages 0 and 1 only; an index past the end throws instead of giving an empty
    // list.
    EXPECT_THROW(config.getLevels(0, 2), std::out_of_range);
}

TEST(GameConfiguration, StageColourKeepsTheLowEightBits) {
    GameConfiguration config(fixturePath());
    ASSERT_TRUE(config.isLoaded()) << config.getLoadError();
    // 300 is 256 + 44, so 44 remains, and the low eight bits of -1 are all set, which gives 255.
    // Out-of-range colours therefore load without an error.
    EXPECT_EQ(config.getStageColor(0), engine::Color3B(44, 118, 255));  // r=300, b=-1
    EXPECT_EQ(config.getStageColor(1), engine::Color3B(46, 7, 180));
}

TEST(GameConfiguration, LaterWorldsKeepTheStagesOfTheWorldsBefore) {
    // Puts a second world with one stage of one level behind the first, just before the end of the
    // root element.
    std::string path = variant("two-worlds", "    </World>\n</Config>",
                               "    </World>\n    <World name=\"World2\"><Stage name=\"S\" r=\"1\" g=\"2\" b=\"3\">"
                               "<Level name=\"x\">X</Level></Stage></World>\n</Config>");
    GameConfiguration config(path);
    ASSERT_TRUE(config.isLoaded()) << config.getLoadError();
    EXPECT_EQ(config.getStagesCount(), 3);
    EXPECT_EQ(config.getStages(0).size(), 2u);
    // World 1 lists the two stages of world 0 and then its own, so its single stage has index 2.
    // Code that walks one world's stages must not expect them to start at 0.
    EXPECT_EQ(config.getStages(1).size(), 3u);
    EXPECT_EQ(config.getStages(1)[2][0].at("world_name"), "World2");
}

TEST(GameConfiguration, BrokenFilesAreReportedWithTheFileAndTheProblem) {
    // Each row makes one replacement in the fixture, and an empty `problem` marks a file that must
    // still load. The colour 99999999999 is too large for a 32-bit integer and is reported in the
    // same words as text that is no number.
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
            // The checks below are for refused files and would fail on this one.
            continue;
        }
        EXPECT_FALSE(config.isLoaded()) << c.name;
        // rfind with position 0 matches only at the start, so the message has to begin with the
        // file's path.
        EXPECT_EQ(config.getLoadError().rfind(path + ": ", 0), 0u) << c.name << ": " << config.getLoadError();
        EXPECT_NE(config.getLoadError().find(c.problem), std::string::npos) << c.name << ": " << config.getLoadError();
        // A refused file leaves no partial catalogue behind, even when the error comes after
        // complete stages have been read.
        EXPECT_TRUE(config.getWorlds().empty()) << c.name;
        EXPECT_EQ(config.getStagesCount(), 0) << c.name;
    }
}

TEST(GameConfiguration, EveryTuningValueMustBeANumberWithinItsRange) {
    // The wording depends on the kind of mistake. "inf", "nan" and hexadecimal are not numbers
    // here, although 0x226 would be 550 and in range, while 1e400 is a number too large for a
    // double and counts as out of range. Messages quote the value as it was written, so 1e30 is
    // not reformatted.
    struct Case {
        const char* element;
        const char* value;
        const char* problem;
    } cases[] = {
        {"BaseSpeed", "fast", "<BaseSpeed> is \"fast\", not a number"},
        {"BaseSpeed", "-550", "<BaseSpeed> is -550, outside its range (1 ... 10000 world units per second)"},
        {"BaseSpeed", "1e30", "<BaseSpeed> is 1e30, outside its range"},
        {"BaseSpeed", "nan", "<BaseSpeed> is \"nan\", not a number"},
        {"BaseSpeed", "", "<BaseSpeed> is \"\", not a number"},
        {"BaseSpeed", "550 units", "not a number"},
        {"BaseSpeed", "0x226", "not a number"},
        {"RotationSpeed", "inf", "<RotationSpeed> is \"inf\", not a number"},
        {"RotationSpeed", "1e400", "<RotationSpeed> is 1e400, outside its range"},
        {"DevelopmentModeMaxZoom", "0", "<DevelopmentModeMaxZoom> is 0, outside its range"},
        {"CurveResolution", "24.5", "<CurveResolution> is 24.5, not a whole number"},
        {"CurveResolution", "24 segments", "not a number"},
        {"CurveResolution", "0", "<CurveResolution> is 0, outside its range (1 ... 1000 points per curve)"},
        {"WindowResolutionY", "", "<WindowResolutionY> is \"\", not a number"},
    };
    for (const Case& c : cases) {
        const std::string element = std::string("<") + c.element + ">";
        std::string text = apptest::readText(fixturePath());
        const size_t from = text.find(element) + element.size();
        // Replaces everything between the opening tag and the next "<", so the old value goes
        // whole, including blanks around it.
        text.replace(from, text.find('<', from) - from, c.value);
        auto config = GameConfiguration::fromText(text, "Configuration.xml");
        EXPECT_FALSE(config->isLoaded()) << c.element << " " << c.value;
        // The name passed to fromText takes the place of a path at the start of the message, and
        // the element follows directly.
        EXPECT_EQ(config->getLoadError().rfind("Configuration.xml: <", 0), 0u) << config->getLoadError();
        EXPECT_NE(config->getLoadError().find(c.problem), std::string::npos) << config->getLoadError();
    }
}

TEST(GameConfiguration, EveryRangeIncludesItsEndsAndNothingBeyond) {
    const std::string fixture = apptest::readText(fixturePath());
    // One range for each numeric tuning element; the three on/off switches have none. A new
    // numeric value needs this count raised and an element in the fixture.
    ASSERT_EQ(tuningRanges().size(), 11u);
    for (const TuningRange& range : tuningRanges()) {
        const std::string element = std::string("<") + range.element + ">";
        const size_t from = fixture.find(element) + element.size();
        // When the element is absent, find gives npos and adding the length wraps around, so the
        // test compares with the same wrapped sum.
        ASSERT_NE(from, std::string::npos + element.size()) << range.element;
        // Every call works on a fresh copy of the fixture, so only the one value differs and
        // `from` stays valid.
        auto withValue = [&](double value) {
            char number[32];
            // Seventeen significant digits bring a double back exactly, so the ends of the range
            // are tested as they are and not as rounded neighbours.
            std::snprintf(number, sizeof number, "%.17g", value);
            std::string text = fixture;
            text.replace(from, text.find('<', from) - from, number);
            return GameConfiguration::fromText(text, "Configuration.xml");
        };
        // The step must survive rounding to single precision, so it grows with the maximum: a
        // maximum of 10000 gives 0.01, and one of 1000 or less gives 0.001. Whole-number values
        // move by 1, since a fraction would be refused for another reason.
        const double step = range.whole ? 1 : std::max(1e-3, std::fabs(range.max) * 1e-6);
        EXPECT_TRUE(withValue(range.min)->isLoaded()) << range.element;
        EXPECT_TRUE(withValue(range.max)->isLoaded()) << range.element;
        EXPECT_FALSE(withValue(range.min - step)->isLoaded()) << range.element;
        EXPECT_FALSE(withValue(range.max + step)->isLoaded()) << range.element;
    }
}

TEST(GameConfiguration, TheZoomSliderPercentIsAlwaysAWholePercent) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The percentage is (zoom - min) / span, held within 0 and 100: (0.5 - 0.05) / 1.45 is 0.31,
    // hence 31. With a span of 0 a zoom above the minimum gives 100 and one at the minimum gives
    // 0. The last row overflows a float and still ends at 100, and nan gives 0.
    const struct {
        float zoom, min, span;
        int percent;
    } cases[] = {
        {0.5f, 0.05f, 1.45f, 31}, {0.05f, 0.05f, 1.45f, 0},  {1.5f, 0.05f, 1.45f, 100}, {0.f, 0.05f, 1.45f, 0},
        {9.f, 0.05f, 1.45f, 100}, {0.5f, 0.05f, 0.f, 100},   {0.05f, 0.05f, 0.f, 0},    {inf, 0.f, 1.f, 100},
        {nan, 0.f, 1.f, 0},       {1e30f, 0.f, 1e-30f, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zoomSliderPercent(c.zoom, c.min, c.span), c.percent) << c.zoom << " " << c.min << " " << c.span;
    }
}

TEST(GameConfiguration, MissingEmptyAndDeeplyNestedFilesAreRefused) {
    std::string dir = engine::test::makeTempDir("app-config-files");
    GameConfiguration missing(dir + "/Configuration.xml");
    EXPECT_NE(missing.getLoadError().find("missing, empty or unreadable"), std::string::npos);
    // An empty path stands for a file the asset lookup did not find, and has a message of its own,
    // apart from that for a path that cannot be read.
    GameConfiguration notFound("");
    EXPECT_EQ(notFound.getLoadError(), "Configuration.xml: not found in the assets");

    // Quoted "/>" must not hide an open element from the depth check.
    for (const char* tag : {"<a>", "<a b=\"/>\">", "<a b='/>'>"}) {
        std::string deep = "<Config>";
        // None of these elements is closed, so the text is also cut short. The expected message
        // shows that the depth is noticed before the missing end is.
        for (int i = 0; i < 100000; ++i) deep += tag;
        apptest::writeText(dir + "/deep.xml", deep);
        GameConfiguration nested(dir + "/deep.xml");
        EXPECT_NE(nested.getLoadError().find("nested too deeply"), std::string::npos) << tag << nested.getLoadError();
    }
}

TEST(GameConfiguration, NumbersIgnoreTheProcessLocale) {
    // A German locale reads "0,5" for a half; the configuration must still read "0.5" as one.
    std::string dir = engine::test::makeTempDir("app-locale");
    // Builds the locale in the test's own folder, so that it need not be installed on the machine.
    std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
    // LOCPATH is where glibc looks for locales first; without it setlocale would not find the one
    // just built.
    setenv("LOCPATH", dir.c_str(), 1);
    // Kept as a string, because a later setlocale call may overwrite the text behind the returned
    // pointer.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // With a decimal comma strtod stops at the point and returns 0. If it returned 0.5, the test
    // would pass without testing anything.
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);  // the locale is really in effect

    GameConfiguration config(fixturePath());
    // The locale goes back before the assertions, because a failing ASSERT leaves the function at
    // once and would otherwise leave the German locale to the tests after it.
    std::setlocale(LC_ALL, previous.c_str());
    unsetenv("LOCPATH");
    ASSERT_TRUE(config.isLoaded()) << config.getLoadError();
    EXPECT_FLOAT_EQ(config.getDevelopmentModeDefaultZoom(), 0.5f);
    EXPECT_FLOAT_EQ(config.getRotationSpeed(), 3.5f);
}

}  // namespace

namespace {

TEST(GameConfigurationOverride, ATestsConfigurationIsTheOneForItsScopeAndThePreviousOneComesBack) {
    // Taken before the first override, to compare with at the end.
    GameConfiguration* shared = GameConfiguration::get();
    const std::string text = apptest::readText(fixturePath());
    {
        GameConfiguration::Override outer(GameConfiguration::fromText(text, "outer.xml"));
        ASSERT_TRUE(outer.get()->isLoaded()) << outer.get()->getLoadError();
        EXPECT_EQ(GameConfiguration::get(), outer.get());
        EXPECT_EQ(GameConfiguration::get()->getLevelName(0, 1, 2), "2-&3");
        {
            std::string changed = text;
            // 14 is the length of "<BaseSpeed>550", so tag and number are replaced together by a
            // text of the same length.
            changed.replace(changed.find("<BaseSpeed>550"), 14, "<BaseSpeed>123");
            GameConfiguration::Override inner(GameConfiguration::fromText(changed, "inner.xml"));
            EXPECT_EQ(GameConfiguration::get(), inner.get());
            EXPECT_FLOAT_EQ(GameConfiguration::get()->getBaseSpeed(), 123.f);
        }
        // The inner override gives way to the outer one and not to the shared configuration, so
        // overrides nest like a stack and have to end in reverse order.
        EXPECT_EQ(GameConfiguration::get(), outer.get());
        EXPECT_FLOAT_EQ(GameConfiguration::get()->getBaseSpeed(), 550.f);
    }
    EXPECT_EQ(GameConfiguration::get(), shared);
}

}  // namespace
