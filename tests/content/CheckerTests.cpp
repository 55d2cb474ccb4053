// The readers behind the content checks must reject what the game would misread, or the
// checks on the shipped files prove nothing.
#include <gtest/gtest.h>

#include "ContentCheck.h"
#include "LevelFile.h"

namespace {

using content::readPathData;

// The second argument is the height that y is flipped against: 20 becomes 80 and 40 becomes 60.
// The third is the curve resolution: 4 gives the curve three samples and its end, which with the
// points of M and L makes six. Z adds no point.
TEST(PathData, ReadsAbsoluteLinesAndCurvesFlippedToYUp) {
    const auto outline = readPathData("M 10,20 L 30,40 C 30,50 40,50 50,40 Z", 100, 4);
    ASSERT_EQ(outline.error, "");
    ASSERT_EQ(outline.points.size(), 6u);  // two points, then three samples and the end of the curve
    EXPECT_DOUBLE_EQ(outline.points[0].y, 80);
    EXPECT_DOUBLE_EQ(outline.points[1].x, 30);
    EXPECT_DOUBLE_EQ(outline.points[1].y, 60);
    EXPECT_DOUBLE_EQ(outline.points[5].x, 50);
    EXPECT_DOUBLE_EQ(outline.points[5].y, 60);
}

// Each path breaks one rule of the reader. The test asks for some error, not a particular text, so
// messages can be reworded freely; the reason and the path are printed when a case gets through.
TEST(PathData, RejectsWhatTheLevelReaderWouldMisread) {
    const struct {
        const char* data;
        const char* why;
    } cases[] = {
        {"m 10,20 l 5,5 l 0,5 z", "relative commands add no points"},
        {"M 0,0 L 10,0 L 10,10", "an open path"},
        {"M 0,0 L 1e3,0 L 10,10 Z", "an exponent starts a new command"},
        {"M0,0 L 10,0 L 10,10 Z", "a letter glued to its coordinates"},
        {"M 0,0 L 10 0 L 10,10 Z", "a point not written x,y"},
        {"M 0,0 C 5,5 10,0 L 10,10 Z", "a curve without its end point"},
        {"M 0,0 H 10 V 10 L 0,10 Z", "H and V are skipped by the reader"},
        {"M 0,0 Q 5,5 10,0 L 10,10 Z", "quadratic curves are skipped"},
        {"M 0,0 L 10,0 L 10,10 Z M 20,20 L 30,20 L 30,30 Z", "a second subpath joins the first"},
        {"M 0,0 L 10,0 Z", "too few points for an outline"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(readPathData(c.data, 100).error, "") << c.why << ": " << c.data;
    }
}

// The game element lacks only timeForTwoStars. Exactly one problem therefore also shows that the
// attributes present are accepted, and the track count that a gap in the game element doesn't stop
// the paths from being read.
TEST(LevelFile, ReportsMissingPiecesOfTheGameElement) {
    const auto level = content::readLevel(
        "<svg width=\"100\" height=\"100\"><g><path d=\"M 0,0 L 90,0 L 90,90 L 0,90 Z\"/>"
        "<game x=\"10\" y=\"10\" startRotation=\"0\" levelFinishZoom=\"0.5\" levelFinishX=\"80\" "
        "levelFinishY=\"80\" timeForThreeStars=\"5\"/></g></svg>");
    // An ASSERT, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(level.problems.size(), 1u);
    EXPECT_NE(level.problems[0].find("timeForTwoStars"), std::string::npos);
    EXPECT_EQ(level.tracks.size(), 1u);
}

// A group without an entity gives a track, one with an obstacle entity gives an obstacle, and a
// group inside a group is reported with its path in neither list. As that is the only problem, the
// empty defs and the line break after it must pass without complaint.
TEST(LevelFile, SortsPathsByTheirGroupsEntity) {
    const auto level = content::readLevel(
        "<svg width=\"100\" height=\"100\"><defs/>\n<g><path d=\"M 0,0 L 90,0 L 90,90 L 0,90 Z\"/>"
        "<game x=\"10\" y=\"10\" startRotation=\"0\" levelFinishZoom=\"0.5\" levelFinishX=\"80\" levelFinishY=\"80\""
        " timeForThreeStars=\"5\" timeForTwoStars=\"8\"/></g>"
        "<g><entity type=\"obstacle\"/><path d=\"M 40,40 L 50,40 L 50,50 Z\"/></g>"
        "<g><g><path d=\"M 1,1 L 2,1 L 2,2 Z\"/></g></g></svg>");
    EXPECT_EQ(level.tracks.size(), 1u);
    EXPECT_EQ(level.obstacles.size(), 1u);
    ASSERT_EQ(level.problems.size(), 1u);
    EXPECT_NE(level.problems[0].find("nested"), std::string::npos);
    EXPECT_DOUBLE_EQ(level.twoStars, 8);
}

// Searches all problems instead of counting them, as the two game elements have no attributes and
// may well cause further messages.
TEST(LevelFile, FindsTwoGameElementsAndRects) {
    const auto level = content::readLevel(
        "<svg width=\"100\" height=\"100\"><g><path d=\"M 0,0 L 90,0 L 90,90 Z\"/><rect x=\"1\" y=\"1\" "
        "width=\"2\" height=\"2\"/><game/><game/></g></svg>");
    bool twoGames = false, rect = false;
    for (const auto& problem : level.problems) {
        twoGames |= problem.find("exactly one game element") != std::string::npos;
        rect |= problem.find("rect") != std::string::npos;
    }
    EXPECT_TRUE(twoGames);
    EXPECT_TRUE(rect);
}

// Unreserved characters and complete escapes pass: %C3%BC is the UTF-8 form of ü, which is refused
// when written raw. A percent sign needs two hex digits after it, so both "100%" and "%2" fail.
TEST(AddressText, AcceptsOnlyPercentEncodedText) {
    EXPECT_TRUE(content::isReadyForAddress("New%20record%21"));
    EXPECT_TRUE(content::isReadyForAddress("Rekord%C3%BC-1_2.3~"));
    EXPECT_FALSE(content::isReadyForAddress("New record"));
    EXPECT_FALSE(content::isReadyForAddress("a&b"));
    EXPECT_FALSE(content::isReadyForAddress("100%"));
    EXPECT_FALSE(content::isReadyForAddress("%2"));
    EXPECT_FALSE(content::isReadyForAddress("Grün"));
}

// The refused texts include some that strtod would take: "1e3" as 1000 and " 1" as 1. A lone point
// has no digit and is no number either.
TEST(PlainNumber, TakesOnlyPlainDecimals) {
    EXPECT_EQ(content::plainNumber("-12.5"), -12.5);
    EXPECT_EQ(content::plainNumber("550"), 550);
    EXPECT_FALSE(content::plainNumber("1e3"));
    EXPECT_FALSE(content::plainNumber(" 1"));
    EXPECT_FALSE(content::plainNumber(""));
    EXPECT_FALSE(content::plainNumber("."));
}

}  // namespace
