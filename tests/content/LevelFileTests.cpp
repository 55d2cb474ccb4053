// Every level of the catalogue: a drawing the level reader takes without a message, with
// a start and a finish on the track and times for the stars.
#include <gtest/gtest.h>

#include <cmath>

#include "Catalogue.h"
#include "LevelFile.h"

namespace {

using content::assetPath;
using content::Point;

constexpr double kBackgroundHalf = 5625;  // the background covers -5625 ... 5625 on both axes

// On the track means inside the first track outline and outside every obstacle. Further track
// outlines are not looked at.
bool onTrack(const content::LevelFile& level, const Point& p) {
    // The empty check has to come first, since front() on an empty vector is undefined.
    if (level.tracks.empty() || !content::pointInRing(p, level.tracks.front())) {
        return false;
    }
    for (const auto& obstacle : level.obstacles) {
        if (content::pointInRing(p, obstacle)) {
            return false;
        }
    }
    return true;
}

TEST(LevelFiles, EveryCatalogueLevelReadsCleanly) {
    const auto catalogue = content::readCatalogue(assetPath("Configuration.xml"));
    ASSERT_TRUE(catalogue.parsed) << catalogue.parseError;
    // With no levels the loop would pass without having checked anything.
    ASSERT_FALSE(catalogue.levels.empty());
    for (const auto& entry : catalogue.levels) {
        SCOPED_TRACE("level " + entry.name);
        const auto text =
            content::readText(assetPath("Levels/" + entry.world + "/" + entry.stage + "/" + entry.file + ".svg"));
        ASSERT_TRUE(text.has_value());
        const content::LevelFile level = content::readLevel(*text);
        EXPECT_TRUE(level.problems.empty()) << ::testing::PrintToString(level.problems);
        // The remaining checks need a complete level. A faulty one is already reported, and the
        // next level still gets its turn.
        if (!level.problems.empty()) {
            continue;
        }
        EXPECT_TRUE(onTrack(level, level.start)) << "start is not on the track";
        EXPECT_TRUE(onTrack(level, level.finish)) << "finish is not on the track";
        EXPECT_GT(level.finishZoom, 0);
        EXPECT_GT(level.threeStars, 0);
        // The times are upper limits, so 20 for three stars and 30 for two is right, while equal
        // times fail.
        EXPECT_LT(level.threeStars, level.twoStars) << "three stars must need a faster run than two";
        // Pointers, because a list of the vectors themselves would copy every outline.
        for (const auto* rings : {&level.tracks, &level.obstacles}) {
            for (const auto& ring : *rings) {
                for (const Point& p : ring) {
                    // Fatal, so a path that lies outside gives one message instead of one for each
                    // of its points. It also ends the test, leaving later levels unchecked in that
                    // run.
                    ASSERT_LE(std::abs(p.x), kBackgroundHalf) << "point outside the background";
                    ASSERT_LE(std::abs(p.y), kBackgroundHalf) << "point outside the background";
                }
            }
        }
    }
}

}  // namespace
