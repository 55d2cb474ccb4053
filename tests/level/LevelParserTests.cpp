/*
 * Feeds small SVG texts and bare path strings to LevelParser and checks the points, tracks,
 * obstacles, finish, start values, messages and Box2D bodies that come out. Path strings go
 * through getPathFromData on a parser built from an empty document, curves and numbers through
 * static methods, and whole documents through the constructor. The constructor does all the
 * reading, so the document tests build a parser and then only query it. Bodies land in the
 * fixture's world, and messages also reach the shared list of shown message boxes. Path y values
 * are flipped against the document height, which parse sets to 100 by default.
 */
#include "level/LevelParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/system/MessageBox.h"
#include "level/BodyKind.h"
#include "level/Finish.h"
#include "level/LevelFixture.h"
#include "level/Obstacle.h"
#include "level/Track.h"

using engine::Vec2;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Walks the world's linked list of bodies and adds each comparison as 0 or 1. It has external
// linkage, unlike the helpers in the unnamed namespace below, so its name must stay unique across
// the test program.
int countBodiesOfKind(b2World& world, int kind) {
    int n = 0;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) n += getBodyKind(body) == kind;
    return n;
}

namespace {

constexpr const char* kRelative = "No relative coords supported, change all relative commands to absolute commands!";

// Reference value for the curve tests: the cubic Bezier formula worked out in double and rounded
// to float once at the end. At t = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8.
Vec2 bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, double t) {
    double u = 1 - t;
    auto axis = [&](double a, double b, double c, double d) {
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    };
    return Vec2(static_cast<float>(axis(p0.x, p1.x, p2.x, p3.x)), static_cast<float>(axis(p0.y, p1.y, p2.y, p3.y)));
}

// Each axis may be off by less than 0.001. It is meant for computed curve points; points that are
// only read and flipped are compared exactly.
MATCHER_P(Near, expected, "") { return std::fabs(arg.x - expected.x) < 1e-3f && std::fabs(arg.y - expected.y) < 1e-3f; }

class LevelParserTest : public LevelFixture {
protected:
    // Wraps the body in an SVG document and reads it into the fixture's world. With the default
    // height a path point x,y comes out as x,100 - y. The path given here is only a label for the
    // message boxes, as the text itself is passed along.
    LevelParser parse(const std::string& body, int curveResolution = 4, const std::string& height = "100") {
        return LevelParser(&world, LevelParser::Text{"Levels/test.svg", svgDocument(body, height)}, curveResolution);
    }
};

// --- path data --------------------------------------------------------------------------------------

struct PathCase {
    // Becomes the end of the test's name, so it must be unique within the suite and hold only
    // characters that GoogleTest allows in names.
    const char* name;
    const char* data;
    std::vector<Vec2> points;  // flipped with a document height of 100
    // The complete list in order, not a selection; empty means the path must be read without any
    // complaint.
    std::vector<std::string> messages;
    // True when getPathFromData must return false and the path is given up as a whole; points is
    // then not compared.
    bool skipped = false;
};

// TEST_P needs the parameter interface as well as the fixture, so both are inherited.
class PathDataTest : public LevelParserTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathDataTest, ReadsPointsAndMessages) {
    const PathCase& c = GetParam();
    // The empty document supplies the height for the flip and must add no message of its own,
    // since the whole message list is compared below.
    LevelParser parser = parse("");
    std::vector<Vec2> points;
    bool ok = parser.getPathFromData(c.data, points);
    EXPECT_EQ(ok, !c.skipped);
    if (ok) {
        EXPECT_EQ(points, c.points);
    }
    EXPECT_EQ(parser.getMessages(), c.messages);
}

const Vec2 kC0(0, 100), kC1(0, 90), kC2(10, 90), kC3(10, 100);  // M 0,0 C 0,10 10,10 10,0, flipped

// A few cases traced: in HAndVAddNothing, H 40 and V 60 leave no point, and L 40,60 gives 40,100 -
// 60 = 40,40. In NumberAtTheStartOfAField, "1.5.5" reads as 1.5 and "2%" as 2, giving 1.5,98; the
// empty field before ",7" reads as 0, giving 0,93; and "-7." gives 100 + 7 = 107. The last three
// cases show that one bad point or an incomplete curve group rejects the whole path, even when
// good points came before it.
INSTANTIATE_TEST_SUITE_P(
    Grammar, PathDataTest,
    ::testing::Values(
        PathCase{"LinesAreFlipped", "M 10,20 L 30,40 L 50,20 Z", {{10, 80}, {30, 60}, {50, 80}}, {}},
        PathCase{"RelativeCommandsAddNothing", "m 10,20 l 5,5", {}, {kRelative, kRelative}},
        PathCase{"HAndVAddNothing", "M 10,20 H 40 V 60 L 40,60", {{10, 80}, {40, 40}}, {}},
        PathCase{"LowerCaseZClosesSilently", "M 1,2 z", {{1, 98}}, {}},
        PathCase{"SeveralPointsPerCommand", "M 1,1 2,2 L 3,3 4,4", {{1, 99}, {2, 98}, {3, 97}, {4, 96}}, {}},
        PathCase{"OtherLettersAreIgnored", "M 1,1 Q 5,5 6,6 A 7,7 S 8,8", {{1, 99}}, {}},
        PathCase{"LetterGluedToNumbersIsNotACommand", "M 1,1L 2,2", {{1, 99}}, {}},
        PathCase{"TextBeforeTheFirstLetterIsDropped", "5,5 M 1,1", {{1, 99}}, {}},
        PathCase{"NoLetterAtAll", "1,1 2,2", {}, {}},
        PathCase{"SignsAndFractions", "M 1.5,-2.25 L +3,.5", {{1.5f, 102.25f}, {3, 99.5f}}, {}},
        // A command read in one go up to a point it cannot read that way is read again from its start.
        PathCase{"SignAfterPlainPoints", "M 1,1 2,2 +3,3 4,4", {{1, 99}, {2, 98}, {3, 97}, {4, 96}}, {}},
        // A coordinate is the number at the start of its field, 0 when there is none.
        PathCase{"NumberAtTheStartOfAField", "M 1.5.5,2% L ,7 -0,-7.", {{1.5f, 98}, {0, 93}, {0, 107}}, {}},
        PathCase{"CurveNeedsGroupsOfThree",
                 "M 0,0 C 0,10 10,10",
                 {},
                 {"Path: Couldn't read curve: the points of C come in groups of three (control point, control "
                  "point, end point)"},
                 true},
        PathCase{
            "PointWithoutComma", "M 10 20", {}, {"Path: Couldn't read point \"10\": points are written as x,y"}, true},
        PathCase{"PointOutOfRange",
                 "M 10,20 L 9999999,0",
                 {},
                 {"Path: Couldn't read point \"9999999,0\": coordinates must lie within -1000000 and 1000000"},
                 true}),
    [](const auto& test) { return std::string(test.param.name); });

// Holds the path reader to strtod bit for bit, so a faster way of reading short decimals may not
// change a single coordinate.
TEST_F(LevelParserTest, CoordinatesAreTheNumbersStrtodReads) {
    // Plain decimals of every length around the 15 digits read without strtod, and the other forms a
    // field can take (a letter starts a command).
    const char* fields[] = {"0",
                            "-0",
                            "7",
                            "1139.95",
                            "-2112.34",
                            "0.1",
                            "-0.3",
                            "5.",
                            ".5",
                            "-.5",
                            "0.000123456789012",
                            "99999.9999999999",
                            "123456.789012345",
                            "123456.7890123456",
                            "0000000000000012.5",
                            "99999.999999999999999",
                            "-99999.99999999999",
                            "+4.25",
                            "12%",
                            "1.2.3",
                            ".",
                            "-",
                            "--1",
                            ""};
    LevelParser parser = parse("");
    for (const char* field : fields) {
        // The same field serves as x and y, so each form is checked both as it stands and through
        // the flip. The empty field makes "M ,", which is still one point, 0,100.
        const std::string data = std::string("M ") + field + "," + field;
        std::vector<Vec2> points;
        ASSERT_TRUE(parser.getPathFromData(data, points)) << field;
        ASSERT_EQ(points.size(), 1u) << field;
        // strtod gives 0 when no number can be read, as for ".", "-", "--1" and the empty field,
        // and that is the value expected of the parser too.
        const double value = std::strtod(field, nullptr);
        EXPECT_EQ(points[0].x, static_cast<float>(value)) << field;
        // The flip must be done in double and rounded to float once. Rounding the value to float
        // before subtracting could end on a neighbouring float and fail this exact comparison.
        EXPECT_EQ(points[0].y, static_cast<float>(100.0 - value)) << field;
    }
}

// A curve of resolution n gives the steps 0 to n - 2 and then the end point, so with 4 the step t
// = 0.75 is never made. The start appears twice, once from M and once as the curve's step 0. In
// between come 1.5625,94.375 for t = 0.25 and 5,92.5 for t = 0.5.
TEST_F(LevelParserTest, CurveOfResolutionFourMissesThreeQuarters) {
    LevelParser parser = parse("", 4);
    std::vector<Vec2> points;
    ASSERT_TRUE(parser.getPathFromData("M 0,0 C 0,10 10,10 10,0", points));
    EXPECT_THAT(points, ElementsAre(Near(kC0), Near(kC0), Near(bezier(kC0, kC1, kC2, kC3, 0.25)),
                                    Near(bezier(kC0, kC1, kC2, kC3, 0.5)), Near(kC3)));
    // The end point has to be the given point itself, not a computed one, hence the exact
    // comparison.
    EXPECT_EQ(points.back(), kC3);
}

// The complaint comes when a curve is read, not when the parser is built: the empty document adds
// no message, so the list holds just the one from the call below.
TEST_F(LevelParserTest, CurveResolutionBelowOneSkipsThePath) {
    for (int n : {0, -3}) {
        LevelParser parser = parse("", n);
        std::vector<Vec2> points;
        EXPECT_FALSE(parser.getPathFromData("M 0,0 C 0,10 10,10 10,0", points));
        EXPECT_THAT(parser.getMessages(),
                    ElementsAre(HasSubstr("CurveResolution must be at least 1, it is " + std::to_string(n))));
    }
}

// The first C carries two groups of three, so the second curve starts at 10,5, where the first one
// ended. The points run M, two for each curve, then L, six in all.
TEST_F(LevelParserTest, CurveStartsAtTheCurrentPoint) {
    LevelParser parser = parse("", 2);
    std::vector<Vec2> points;
    ASSERT_TRUE(parser.getPathFromData("M 5,5 C 5,0 10,0 10,5 C 15,10 20,10 20,5 L 30,30", points));
    // Resolution 2: every curve gives its start (the current point again) and its end.
    EXPECT_THAT(points, ElementsAre(Vec2(5, 95), Vec2(5, 95), Vec2(10, 95), Vec2(10, 95), Vec2(20, 95), Vec2(30, 70)));
    // The same with a point that is read again (a sign): the curves start where they did.
    ASSERT_TRUE(parser.getPathFromData("M 5,5 C 5,0 10,0 10,5 +15,10 20,10 20,5 L 30,30", points));
    // The vector still held the six points of the first call, so finding the same six again also
    // shows that a call replaces the contents and does not append to them.
    EXPECT_THAT(points, ElementsAre(Vec2(5, 95), Vec2(5, 95), Vec2(10, 95), Vec2(10, 95), Vec2(20, 95), Vec2(30, 70)));
}

// Each later piece begins with the character before its letter, which the piece before it also
// keeps. With a blank there the letter is found as usual, but "M1,2L3" gives "2L3", a piece
// starting with a digit. That matches the path case above in which a letter glued to a number adds
// no points. Text without any letter comes back as one piece, and empty text as one empty piece,
// not as an empty list.
TEST(CommandsFromData, LaterCommandsStartOneCharacterEarly) {
    EXPECT_THAT(LevelParser::getCommandsFromData("M 1,2 L 3,4 Z"), ElementsAre("M 1,2 ", " L 3,4 ", " Z"));
    EXPECT_THAT(LevelParser::getCommandsFromData("  M1,2L3"), ElementsAre("M1,2", "2L3"));
    EXPECT_THAT(LevelParser::getCommandsFromData("1,2 3,4"), ElementsAre("1,2 3,4"));
    EXPECT_THAT(LevelParser::getCommandsFromData(""), ElementsAre(""));
}

// --- curve flattening -------------------------------------------------------------------------------

TEST(ParseCurve, MatchesTheBezierAtEveryProducedStep) {
    // The coordinates are uneven on purpose of the check: swapped axes or control points would not
    // cancel out as they might on a symmetric curve.
    const Vec2 p0(3.5f, -2.f), p1(40.f, 80.f), p2(120.f, -60.f), p3(150.f, 10.25f);
    for (int n : {1, 2, 4, 16, 100}) {
        std::vector<Vec2> points = LevelParser::parseCurve(p0, p1, p2, p3, n);
        ASSERT_EQ(points.size(), static_cast<size_t>(n)) << n;
        // Stops before the last entry, which is the end point and not the step (n - 1) / n. For n
        // = 4 it compares t = 0, 0.25 and 0.5; for n = 1 it does not run at all.
        for (int i = 0; i + 1 < n; ++i) {
            Vec2 expected = bezier(p0, p1, p2, p3, static_cast<double>(i) / n);
            EXPECT_NEAR(points[static_cast<size_t>(i)].x, expected.x, 2e-3) << "n " << n << " i " << i;
            EXPECT_NEAR(points[static_cast<size_t>(i)].y, expected.y, 2e-3) << "n " << n << " i " << i;
        }
        EXPECT_EQ(points.back(), p3) << "the end point is exact";
    }
    // The smallest sizes: 1 leaves only the end point, 2 gives start and end with nothing between,
    // and 0 gives an empty list instead of dividing by zero.
    EXPECT_THAT(LevelParser::parseCurve(p0, p1, p2, p3, 1), ElementsAre(p3));
    EXPECT_THAT(LevelParser::parseCurve(p0, p1, p2, p3, 2), ElementsAre(p0, p3));
    EXPECT_TRUE(LevelParser::parseCurve(p0, p1, p2, p3, 0).empty());
}

// Leading blanks are skipped and reading stops at the first character that cannot belong to the
// number. Without any number the result is 0, so a caller cannot tell "px" from a real 0 by the
// value alone.
TEST(ReadNumber, ReadsADecimalPrefixWhateverTheLocale) {
    EXPECT_EQ(LevelParser::readNumber("12.5px"), 12.5);
    EXPECT_EQ(LevelParser::readNumber("  -3"), -3.0);
    EXPECT_EQ(LevelParser::readNumber("1e3"), 1000.0);
    EXPECT_EQ(LevelParser::readNumber(""), 0.0);
    EXPECT_EQ(LevelParser::readNumber("px"), 0.0);
}

// --- documents --------------------------------------------------------------------------------------

TEST_F(LevelParserTest, GroupEntityChoosesTheTypeOfItsPaths) {
    // The group without a type stands between two obstacle groups, so a type that leaked from one
    // group into the next would change the counts below.
    LevelParser parser = parse(pathGroup("M 0,0 L 10,0 L 10,10", "obstacle") + pathGroup("M 0,0 L 50,0 L 50,50") +
                               pathGroup("M 0,0 L 20,0 L 20,20", "obstacle"));
    EXPECT_EQ(parser.getTracks().size(), 1u);
    ASSERT_EQ(parser.getObstacles().size(), 2u);
    // Outlines are numbered within their own kind: index 1 is the second obstacle, though its
    // group is the third. Its second point 20,0 flips to 20,100.
    EXPECT_EQ(parser.getObstacleOutlines()[1][1], Vec2(20, 100));
    EXPECT_TRUE(parser.getMessages().empty());
    // Tracks and obstacles both make bodies of the wall kind, so one track and two obstacles add
    // up to 3.
    EXPECT_EQ(countBodiesOfKind(world, BODY_KIND_WALL), 3);
}

// Three paths are written but only the last is a direct child of a top-level group. The nested one
// is skipped without its parent's default type turning it into a track.
TEST_F(LevelParserTest, NestedGroupsAndShapesBeforeTheFirstGroupAreNotRead) {
    LevelParser parser = parse("<path d=\"M 0,0 L 9,0 L 9,9\"/><g><g><path d=\"M 0,0 L 10,0 L 10,10\"/></g></g>" +
                               pathGroup("M 0,0 L 50,0 L 50,50"));
    EXPECT_EQ(parser.getTracks().size(), 1u);
    // The x of 50 identifies the outline: the skipped paths have 9 and 10 in its place.
    EXPECT_EQ(parser.getTrackOutlines()[0][1], Vec2(50, 100));
}

// Once the first g is found, the names of its later siblings no longer matter, so the path inside
// layer becomes a track. The empty g adds nothing itself but is needed to start the reading.
TEST_F(LevelParserTest, EverySiblingAfterTheFirstGroupIsReadAsAGroup) {
    LevelParser parser = parse("<g/><layer><path d=\"M 0,0 L 10,0 L 10,10\"/></layer>");
    EXPECT_EQ(parser.getTracks().size(), 1u);
}

// The default type depends on the shape: a group without an entity gives its paths the type track,
// but its rectangles the type finish. Rectangles are refused for either type shown here, with or
// without attributes.
TEST_F(LevelParserTest, UnknownTypesAndRectanglesAreReported) {
    LevelParser parser =
        parse(pathGroup("M 0,0 L 10,0 L 10,10", "lava") + "<g><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/></g>" +
              "<g><entity type=\"obstacle\"/><rect/></g>");
    EXPECT_THAT(parser.getMessages(),
                ElementsAre("Path of type lava doesn't exist.\nExisting types are: track, obstacle",
                            "Rect of type finish doesn't exist.\nExisting types are: currently none",
                            "Rect of type obstacle doesn't exist.\nExisting types are: currently none"));
    EXPECT_TRUE(parser.getTracks().empty());
    EXPECT_TRUE(parser.getObstacles().empty());
    EXPECT_EQ(world.GetBodyCount(), 0);
}

// The relative m provokes a message. The box list must hold this parser's boxes and nothing older,
// or the sizes would not match.
TEST_F(LevelParserTest, MessagesGoToMessageBoxesTitledWithThePath) {
    LevelParser parser = parse(pathGroup("m 0,0"));
    const auto& boxes = engine::shownMessageBoxes();
    ASSERT_EQ(boxes.size(), parser.getMessages().size());
    // Ends the test before an empty list is indexed below.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].title, "Levels/test.svg couldn't be loaded");
    EXPECT_EQ(boxes[0].text, kRelative);
}

// The start stays at y = 20 and the finish at y = 400, although the height of 100 would turn them
// into 80 and -300 if they were flipped as path points are.
TEST_F(LevelParserTest, GameElementIsReadWithoutFlip) {
    LevelParser parser = parse(gameElement(kFullGame));
    EXPECT_TRUE(parser.getMessages().empty());
    EXPECT_EQ(parser.getStartPosition(), Vec2(10, 20));
    EXPECT_EQ(parser.getStartRotation(), -90.f);
    EXPECT_EQ(parser.getLevelFinishZoom(), 0.5f);
    EXPECT_EQ(parser.getTimeForThreeStars(), 12.5f);
    EXPECT_EQ(parser.getTimeForTwoStars(), 20.f);
    ASSERT_NE(parser.getFinish(), nullptr);
    EXPECT_EQ(parser.getFinish()->getCenterOfCircle(), Vec2(300, 400));
}

// Every value is reported separately and in reading order, and reading goes on after each one.
// Missing numbers count as 0, so a finish is still made, at 0,0.
TEST_F(LevelParserTest, EveryMissingGameAttributeHasItsMessage) {
    LevelParser parser = parse(gameElement(""));
    EXPECT_THAT(
        parser.getMessages(),
        ElementsAre("Game: Couldn't read starting position x value", "Game: Couldn't read starting position y value",
                    "Game: Couldn't read starting rotation value", "Game: Couldn't read level finish zoom.",
                    "Game: Couldn't read level finish position x value",
                    "Game: Couldn't read level finish position y value",
                    "Game: Couldn't read time for three stars value", "Game: Couldn't read time for two stars value"));
    ASSERT_NE(parser.getFinish(), nullptr);
    EXPECT_EQ(parser.getFinish()->getCenterOfCircle(), Vec2(0, 0));
    EXPECT_EQ(parser.getStartPosition(), Vec2(0, 0));
}

// The second element leaves out both times, so 12.5 and 20 survive from the first while all other
// values are replaced. The start rotation is stored with its sign turned: -45 in the file becomes
// 45.
TEST_F(LevelParserTest, MissingTimesKeepTheEarlierGameElementsTimes) {
    LevelParser parser =
        parse(gameElement(kFullGame) + gameElement("x=\"1\" y=\"2\" startRotation=\"-45\" levelFinishZoom=\"2\" "
                                                   "levelFinishX=\"5\" levelFinishY=\"6\""));
    EXPECT_EQ(parser.getTimeForThreeStars(), 12.5f);
    EXPECT_EQ(parser.getTimeForTwoStars(), 20.f);
    EXPECT_EQ(parser.getStartPosition(), Vec2(1, 2));
    EXPECT_EQ(parser.getStartRotation(), 45.f);
    EXPECT_EQ(parser.getLevelFinishZoom(), 2.f);
    EXPECT_EQ(parser.getFinish()->getCenterOfCircle(), Vec2(5, 6));
    // Only the last game element counts: the earlier one leaves no finish in the world, and the author
    // hears of it.
    EXPECT_EQ(countBodiesOfKind(world, BODY_KIND_FINISH), 1);
    // Contains, not ElementsAre, because other messages may stand in the list beside this one.
    EXPECT_THAT(parser.getMessages(), Contains(HasSubstr("2 game elements, only the last one is used")));
}

TEST_F(LevelParserTest, GameValuesOutOfRangeCountAsMissing) {
    // Overwrites the first six characters, so kFullGame has to begin with x="10", which is exactly
    // that long. The infinite value is treated as if the attribute were absent: x becomes 0 and y
    // keeps its 20.
    LevelParser parser = parse(gameElement(std::string(kFullGame).replace(0, 6, "x=\"inf\"")));
    EXPECT_THAT(parser.getMessages(), ElementsAre("Game: Couldn't read starting position x value"));
    EXPECT_EQ(parser.getStartPosition(), Vec2(0, 20));
}

// A command letter needs a separator before it, and here only a line break stands there. If \n or
// \r\n did not count as one, both later L commands would be lost and two points would remain.
TEST_F(LevelParserTest, LineBreaksInPathDataSeparateNumbers) {
    LevelParser parser = parse("<g><path d=\"M 10,20 L 30,40\nL 50,20\r\nL 60,0\"/></g>");
    ASSERT_EQ(parser.getTracks().size(), 1u);
    EXPECT_THAT(parser.getTrackOutlines()[0], ElementsAre(Vec2(10, 80), Vec2(30, 60), Vec2(50, 80), Vec2(60, 100)));
}

// Points lying almost on each other count as one: 0 and 0.001 merge, and so do 10 and 10.002. Two
// points are left of four, which encloses nothing, so neither an obstacle nor a body may be made.
TEST_F(LevelParserTest, OutlineThatCleansBelowThreePointsIsSkipped) {
    LevelParser parser = parse(pathGroup("M 0,0 L 0.001,0 L 10,0 L 10.002,0", "obstacle"));
    EXPECT_TRUE(parser.getObstacles().empty());
    EXPECT_THAT(parser.getMessages(),
                ElementsAre(HasSubstr("Path of type obstacle doesn't make an outline: 2 points")));
    EXPECT_EQ(world.GetBodyCount(), 0);
}

struct DocumentCase {
    const char* name;
    // Owns its text because one case builds it at run time.
    std::string text;
    // Only a part of the first message; further messages may follow it.
    std::string message;
};

class BrokenDocumentTest : public LevelParserTest, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(BrokenDocumentTest, IsReportedAndReadAsFarAsPossible) {
    const DocumentCase& c = GetParam();
    // Built directly and not through parse, which would wrap the text in a well-formed document
    // and hide what is broken.
    LevelParser parser(&world, LevelParser::Text{"broken.svg", c.text}, 4);
    ASSERT_FALSE(parser.getMessages().empty());
    EXPECT_THAT(parser.getMessages()[0], HasSubstr(c.message));
}

// Makes depth groups inside the svg element, so the deepest one lies at level depth + 1. Width and
// height are present to keep the size messages out of the result.
std::string deeplyNested(int depth) {
    std::string s = "<svg width=\"1\" height=\"1\">";
    for (int i = 0; i < depth; ++i) s += "<g>";
    for (int i = 0; i < depth; ++i) s += "</g>";
    return s + "</svg>";
}

// Empty text is reported as a missing root, not as unreadable XML. The deepest case has 100000
// groups, far more than a reader that recursed once for every level could be expected to survive.
INSTANTIATE_TEST_SUITE_P(
    Documents, BrokenDocumentTest,
    ::testing::Values(DocumentCase{"NotXml", "this is not a level", "SVG: Couldn't read the file: "},
                      DocumentCase{"Truncated", "<svg width=\"1\" height=\"1\"><g><path d=\"M 0",
                                   "SVG: Couldn't read the file: "},
                      DocumentCase{"Empty", "", "SVG: Couldn't find the svg root element"},
                      DocumentCase{"NoSvgRoot", "<html><g/></html>", "SVG: Couldn't find the svg root element"},
                      DocumentCase{"NoHeight", "<svg width=\"1\"><g/></svg>", "SVG: Couldn't read document height"},
                      DocumentCase{"NoWidth", "<svg height=\"1\"><g/></svg>", "SVG: Couldn't read document width"},
                      DocumentCase{"PathWithoutData", "<svg width=\"1\" height=\"1\"><g><path/></g></svg>",
                                   "Path: Couldn't read path data (no d attribute)"},
                      DocumentCase{"TooDeep", deeplyNested(100000), "nested deeper than 256 levels"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LevelParserTest, NestingHiddenBehindMarkupIsStillCounted) {
    // Closing tags inside a comment, CDATA, an unknown declaration or a quoted attribute close nothing.
    std::string closes;
    // 300 closing tags would outweigh the 300 groups opened later if the depth count took them for
    // real ones.
    for (int i = 0; i < 300; ++i) closes += "</g>";
    // The third form has no closing tags; its run of 300 opening brackets tests where an unknown
    // declaration is taken to end.
    for (const std::string& hidden : {"<!-- " + closes + " -->", "<![CDATA[" + closes + "]]>",
                                      "<!x " + std::string(300, '[') + ">", "<a b=\"" + closes + "\"/>"}) {
        std::string text = "<svg width=\"1\" height=\"1\">" + hidden;
        // The groups are never closed, so the text is not well-formed either. Expecting a single
        // message below means the depth is judged first and no XML error is added to it.
        for (int i = 0; i < 300; ++i) text += "<g>";
        LevelParser parser(&world, LevelParser::Text{"hidden.svg", text}, 4);
        EXPECT_THAT(parser.getMessages(), ElementsAre(HasSubstr("nested deeper than 256 levels")))
            << hidden.substr(0, 12);
    }
}

// 200 groups and the svg element make 201 levels, under the limit of 256, and groups without
// content are no cause for a message.
TEST_F(LevelParserTest, NestingWithinTheLimitIsRead) {
    std::string nested = deeplyNested(200);
    LevelParser parser(&world, LevelParser::Text{"nested.svg", nested}, 4);
    EXPECT_TRUE(parser.getMessages().empty());
}

// This constructor takes the level's name and adds "Levels/" and ".svg" itself. The file path
// stays empty after a failure, while the box title still shows the path that was tried.
TEST_F(LevelParserTest, MissingFileIsReportedUnderItsAssetPath) {
    LevelParser parser(&world, "NoWorld/NoStage/nothing", 4);
    EXPECT_THAT(parser.getMessages(), ElementsAre("Level file doesn't exist"));
    ASSERT_FALSE(engine::shownMessageBoxes().empty());
    EXPECT_EQ(engine::shownMessageBoxes().back().title, "Levels/NoWorld/NoStage/nothing.svg couldn't be loaded");
    EXPECT_EQ(parser.getFilePath(), "");
    EXPECT_TRUE(parser.getTracks().empty());
    EXPECT_EQ(parser.getFinish(), nullptr);
}

// The third path shrinks to fewer than three points, so both ways of reading must refuse it alike
// and only one obstacle outline is left.
TEST_F(LevelParserTest, ReadingOnlyGivesTheSameOutlinesAndNumbersAndMakesNothing) {
    const std::string body = pathGroup("M 0,0 L 50,0 L 50,50") + pathGroup("M 0,0 L 10,0 L 10,10", "obstacle") +
                             pathGroup("M 0,0 L 0.001,0 L 0.002,0", "obstacle") + gameElement(kFullGame);
    LevelParser withWorld = parse(body);
    // svgDocument's default height must equal parse's default of 100, or the flipped y values of
    // the two readings would differ.
    LevelParser withoutWorld = LevelParser::readOnly(LevelParser::Text{"Levels/test.svg", svgDocument(body)}, 4);
    EXPECT_EQ(withoutWorld.getTrackOutlines(), withWorld.getTrackOutlines());
    EXPECT_EQ(withoutWorld.getObstacleOutlines(), withWorld.getObstacleOutlines());
    EXPECT_EQ(withoutWorld.getMessages(), withWorld.getMessages()) << "the outline too small for a body is refused";
    EXPECT_EQ(withoutWorld.getObstacleOutlines().size(), 1u);
    // The finish position can be absent, so it is tested before it is dereferenced.
    ASSERT_TRUE(withoutWorld.getFinishPosition());
    EXPECT_EQ(*withoutWorld.getFinishPosition(), Vec2(300, 400));
    EXPECT_EQ(withWorld.getFinishPosition(), withWorld.getFinish()->getCenterOfCircle());
    EXPECT_EQ(withoutWorld.getStartPosition(), Vec2(10, 20));
    EXPECT_EQ(withoutWorld.getTimeForTwoStars(), 20.f);
    // Without a world the outlines and numbers are the whole result: no Track, Obstacle or Finish
    // object exists, and callers must expect a null finish even though its position is known.
    EXPECT_TRUE(withoutWorld.getTracks().empty());
    EXPECT_TRUE(withoutWorld.getObstacles().empty());
    EXPECT_EQ(withoutWorld.getFinish(), nullptr);
}

}  // namespace
