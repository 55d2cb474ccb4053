// The readers a program without GL or a window uses (the record server, tools): this program links
// app_core, level_reader and ghost_document only, so it also proves that they need nothing that draws.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/GameConfiguration.h"
#include "engine/system/FileUtils.h"
#include "ghost/GhostDocument.h"
#include "level/LevelParser.h"

namespace {

// Feeds the readers a level drawing, the shipped configuration and ghost samples, and checks the
// plain values that come out. Level text is handed to the parser together with its path, which
// also lets a test pass a drawing that exists only in memory. Outlines, positions and star times
// are filled in, while the objects of a level run stay unmade. The tests share no state and can
// run in any order.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Readers, ALevelFileReadsIntoOutlinesStartFinishAndStarTimesWithoutBuildingAnything) {
    const std::string path = std::string(INKSTRIDE_SOURCE_DIR) + "/tests/level/fixtures/loop.svg";
    const std::string svg = readText(path);
    // A file that can't be opened reads as empty text, so a wrong path stops here and not in the
    // checks below.
    ASSERT_FALSE(svg.empty());
    LevelParser parser = LevelParser::readOnly(LevelParser::Text{path, svg}, 8);
    EXPECT_TRUE(parser.getMessages().empty());
    ASSERT_EQ(parser.getTrackOutlines().size(), 1u);
    ASSERT_EQ(parser.getObstacleOutlines().size(), 2u);
    EXPECT_EQ(parser.getObstacleOutlines()[1].front(), engine::Vec2(2000, 700));  // flipped: 3000 - 2300
    EXPECT_EQ(parser.getStartPosition(), engine::Vec2(600, 2500));
    ASSERT_TRUE(parser.getFinishPosition().has_value());
    EXPECT_EQ(*parser.getFinishPosition(), engine::Vec2(600, 600));
    EXPECT_FLOAT_EQ(parser.getLevelFinishZoom(), 0.4f);
    EXPECT_EQ(parser.getTimeForThreeStars(), 14.f);
    EXPECT_EQ(parser.getTimeForTwoStars(), 20.f);
    // Nothing of a level run was made.
    EXPECT_TRUE(parser.getTracks().empty());
    EXPECT_TRUE(parser.getObstacles().empty());
    EXPECT_EQ(parser.getFinish(), nullptr);
}

TEST(Readers, AnOutlineTheWallsCannotUseIsReportedWithoutAPhysicsWorld) {
    // The three corners lie about 0.001 apart and collapse into one point, too few for an outline.
    // The parser reports this as a message and goes on without the track.
    const std::string svg = R"(<svg width="10" height="10"><g><path d="M 1,1 L 1.001,1 L 1,1.001 Z"/></g></svg>)";
    LevelParser parser = LevelParser::readOnly(LevelParser::Text{"tiny.svg", svg}, 8);
    ASSERT_EQ(parser.getMessages().size(), 1u);
    EXPECT_NE(parser.getMessages()[0].find("doesn't make an outline: 1 points are left"), std::string::npos)
        << parser.getMessages()[0];
    EXPECT_TRUE(parser.getTrackOutlines().empty());
    EXPECT_FALSE(parser.getFinishPosition().has_value());
}

TEST(Readers, TheShippedConfigurationGivesItsTuningValuesAndCatalogue) {
    GameConfiguration configuration(std::string(INKSTRIDE_ASSETS) + "/" + GameConfiguration::FILE_NAME);
    ASSERT_TRUE(configuration.isLoaded()) << configuration.getLoadError();
    // Only ranges are checked, so the shipped values can be tuned without touching this test.
    EXPECT_GT(configuration.getBaseSpeed(), 0.f);
    EXPECT_GT(configuration.getCurveResolution(), 0);
    ASSERT_FALSE(configuration.getWorlds().empty());
    EXPECT_FALSE(configuration.getLevelName(0, 0, 0).empty());
}

TEST(Readers, AGhostDocumentReadsBackWhatWasWritten) {
    // The numbers have exact binary forms, so the value read back can be compared without a
    // tolerance.
    const std::vector<GhostPosition> samples = {{0.f, 1.f, 2.f, -90.f, false}, {0.5f, 3.f, 4.f, 10.f, true}};
    const std::string document = writeGhostDocument(samples);
    const auto read = readGhostDocument(document);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[1].x, 3.f);
    EXPECT_TRUE((*read)[1].boost);
    // A document without samples is refused, not returned as an empty list.
    EXPECT_FALSE(readGhostDocument(R"({"ghost":[]})").has_value());
}

}  // namespace
