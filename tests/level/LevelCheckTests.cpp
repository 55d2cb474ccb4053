/*
 * Builds small levels as SVG text, reads them with LevelParser and checks which problems
 * findLevelProblems() reports and whether findUnplayable() refuses the level. Each CheckCase pairs
 * a level body with the expected problems in their order. The parser must have read the level
 * without messages first, because the checks work on what it holds. A level is refused only where
 * the start touches a wall, an obstacle or the finish; the other mistakes are reported but leave
 * it playable. Text that could not be read as a level gives no problems at all.
 */
#include "level/LevelCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/LevelFixture.h"
#include "level/LevelParser.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The player's radius as both checks receive it. A start 30 or 25 away from a wall is closer than
// 43.2 and is reported.
constexpr float kSensorRadius = 43.2f;

// A square track of 1000 (the same flipped or not) with a small square obstacle at 400 ... 450.
const std::string kTrack = pathGroup("M 0,0 L 1000,0 L 1000,1000 L 0,1000 Z");
// Reading flips the y axis within the document height of 1000, so 400 to 450 becomes 550 to 600.
// The start position is not flipped, which is why (425, 575) is the middle of this obstacle, 25
// from its sides.
const std::string kObstacle = pathGroup("M 400,400 L 450,400 L 450,450 L 400,450 Z", "obstacle");

// Start and finish are given as "x,y". The defaults are valid values, so a case spells out only
// what it wants to be wrong.
std::string game(const std::string& start, const std::string& finish, const std::string& zoom = "0.5",
                 const std::string& three = "10", const std::string& two = "20") {
    // Splits at the comma: "200,500" gives "200" and "500", which go into the attributes as text.
    auto [x, y] = std::pair{start.substr(0, start.find(',')), start.substr(start.find(',') + 1)};
    auto [fx, fy] = std::pair{finish.substr(0, finish.find(',')), finish.substr(finish.find(',') + 1)};
    return gameElement("x=\"" + x + "\" y=\"" + y + "\" startRotation=\"0\" levelFinishZoom=\"" + zoom +
                       "\" levelFinishX=\"" + fx + "\" levelFinishY=\"" + fy + "\" timeForThreeStars=\"" + three +
                       "\" timeForTwoStars=\"" + two + "\"");
}

struct CheckCase {
    const char* name;
    std::string body;
    std::vector<std::string> problems;  // substrings, in order
    bool unplayable = false;            // the game refuses it
};

class LevelCheckTest : public LevelFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(LevelCheckTest, ReportsWhatBreaksARun) {
    const CheckCase& c = GetParam();
    LevelParser parser(&world, LevelParser::Text{"check.svg", svgDocument(c.body, "1000")}, 4);
    // A message here would mean that the parser had already objected, and the case would no longer
    // test the check alone.
    ASSERT_THAT(parser.getMessages(), IsEmpty());
    std::vector<::testing::Matcher<std::string>> expected;
    for (const std::string& problem : c.problems) expected.push_back(HasSubstr(problem));
    // The number and the order of the problems must match, so an empty list stands for a level
    // without any.
    EXPECT_THAT(findLevelProblems(parser, kSensorRadius), ElementsAreArray(expected));
    EXPECT_EQ(!findUnplayable(parser, kSensorRadius).empty(), c.unplayable);
}

// With a zoom of 0.5 the finish has a radius of 200: a start 100 away lies inside it, one 600 away
// does not. The star times -1 and -0.5 give two problems and not a third about their order, since
// -1 is below -0.5. Equal star times are allowed.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelCheckTest,
    ::testing::Values(
        CheckCase{"Good", kTrack + kObstacle + game("200,500", "800,500"), {}},
        CheckCase{"StartOnAWall",
                  kTrack + game("30,500", "800,500"),
                  {"Start position (30, 500) is 30 from a wall, closer than the player's radius of 43.2"},
                  true},
        CheckCase{"StartInAnObstacle",
                  kTrack + kObstacle + game("425,575", "800,500"),
                  {"is 25 from a wall", "Start position (425, 575) lies inside obstacle 1"},
                  true},
        CheckCase{"StartInTheFinish",
                  kTrack + game("700,500", "800,500"),
                  {"Start position (700, 500) touches the finish circle around (800, 500) (radius 200): every run "
                   "would end at 0.00 s"},
                  true},
        CheckCase{"FinishOutsideEveryTrack",
                  kTrack + game("200,500", "1500,500"),
                  {"Finish (1500, 500) lies outside every track"}},
        CheckCase{"StartOutsideEveryTrack",
                  kTrack + game("2000,2000", "800,500"),
                  {"Start position (2000, 2000) lies outside every track"}},
        CheckCase{"ZeroFinishZoom", kTrack + game("200,500", "800,500", "0"), {"levelFinishZoom is 0"}},
        CheckCase{"NegativeFinishZoom", kTrack + game("200,500", "800,500", "-1"), {"levelFinishZoom is -1"}},
        CheckCase{"NegativeStarTimes",
                  kTrack + game("200,500", "800,500", "0.5", "-1", "-0.5"),
                  {"timeForThreeStars is -1, it must not be negative", "timeForTwoStars is -0.5"}},
        CheckCase{"ThreeStarsSlowerThanTwo",
                  kTrack + game("200,500", "800,500", "0.5", "30", "20"),
                  {"timeForThreeStars (30) is above timeForTwoStars (20)"}},
        CheckCase{"EqualStarTimesAreAllowed", kTrack + game("200,500", "800,500", "0.5", "20", "20"), {}},
        CheckCase{"NoGameElement", kTrack, {"No finish: the file has no game element"}},
        CheckCase{"NoTrack", game("200,500", "800,500"), {"No track"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LevelCheck, NothingIsCheckedOfAFileThatIsNoLevel) {
    b2World world(b2Vec2(0, 0));
    LevelParser notXml(&world, LevelParser::Text{"not.svg", "not a level"}, 4);
    // A readable level without a track is reported as "No track"; a text that is no XML stays
    // without any such report.
    EXPECT_THAT(findLevelProblems(notXml, kSensorRadius), IsEmpty());
    // One byte over the limit is enough for the parser to refuse the text.
    LevelParser refused(&world, LevelParser::Text{"big.svg", std::string(LevelParser::MAX_FILE_BYTES + 1, ' ')}, 4);
    EXPECT_TRUE(refused.isRefused());
    EXPECT_THAT(findLevelProblems(refused, kSensorRadius), IsEmpty());
}

}  // namespace
