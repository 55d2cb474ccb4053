// What keeps any level the reader accepts quick to build: the file, point, path and crossing limits
// that refuse a level as a whole, one finish however many game elements, a bounded number of message
// boxes, files that are no regular files, and the progress and stop of a build.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/system/FileUtils.h"
#include "level/BodyKind.h"
#include "level/Finish.h"
#include "level/Level.h"
#include "level/LevelFixture.h"
#include "level/LevelParser.h"
#include "level/ProceduralBackground.h"
#include "level/Track.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// It fills the document height of 1000 used here, so flipping the y axis maps it onto itself.
const std::string kSquareTrack = pathGroup("M 0,0 L 1000,0 L 1000,1000 L 0,1000 Z");

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// `count` small triangles as obstacles.
std::string obstacles(size_t count) {
    std::string paths;
    char path[96];
    for (size_t i = 0; i < count; ++i) {
        // A grid of 100 per row, 10 apart: number 250 lies at x = 500, y = 20. Even 10000 of them
        // end at (990, 990), still inside the square track.
        const size_t x = i % 100 * 10, y = i / 100 * 10;
        // The short sides are 0.5 long and the neighbours 10 away, so the triangles do not touch
        // and add no crossings to the count.
        std::snprintf(path, sizeof path, "<path d=\"M %zu,%zu L %zu.5,%zu L %zu,%zu.5\"/>", x, y, x, y, x, y);
        paths += path;
    }
    // The entity stands once in the group and makes obstacles of all its paths.
    return "<g><entity type=\"obstacle\"/>" + paths + "</g>";
}

// A circle of radius 400 around (500, 500) drawn as `arcs` curves: no edge crosses another.
std::string circleOfCurves(int arcs) {
    auto point = [](double angle) {
        return std::to_string(500 + 400 * std::cos(angle)) + "," + std::to_string(500 + 400 * std::sin(angle));
    };
    // The usual length of the control handles for drawing an arc as a cubic curve, as a share of
    // the radius: with 4 arcs, step is a quarter turn and handle about 0.552.
    const double step = 2 * M_PI / arcs, handle = 4.0 / 3.0 * std::tan(step / 4);
    std::string data = "M " + point(0);
    for (int i = 0; i < arcs; ++i) {
        const double a0 = i * step, a1 = a0 + step;
        // Moves from the circle along its tangent: forwards from the start of an arc with turn 1,
        // backwards from its end with turn -1. Neighbouring curves thus meet without a corner.
        auto controlPoint = [&](double angle, double turn) {
            return std::to_string(500 + 400 * (std::cos(angle) - turn * handle * std::sin(angle))) + "," +
                   std::to_string(500 + 400 * (std::sin(angle) + turn * handle * std::cos(angle)));
        };
        // The last arc ends after a full turn, which is the first point again, so the outline
        // closes.
        data += " C " + controlPoint(a0, 1) + " " + controlPoint(a1, -1) + " " + point(a1);
    }
    return pathGroup(data);
}

// A zigzag between y = 0 and y = 1000: about a third of its edge pairs cross.
std::string zigzagTrack(int points) {
    // The fixed seed gives the same outline in every run, so the case does not depend on chance.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(0, 1000);
    std::string data = "M";
    char point[64];
    for (int i = 0; i < points; ++i) {
        // The points alternate between y = 0 and y = 1000, so each edge spans the full height. Two
        // edges cross when their order from left to right differs between bottom and top; 2400
        // points make about 2.9 million pairs of edges.
        std::snprintf(point, sizeof point, " %f,%d", static_cast<double>(x(rng)), (i % 2) * 1000);
        data += point;
    }
    return pathGroup(data);
}

class LevelLimitsTest : public LevelFixture {
protected:
    // Each call reads into the fixture's world, so bodies from several levels parsed in one test
    // add up there.
    LevelParser parse(const std::string& body, int curveResolution = 4) {
        return LevelParser(&world, LevelParser::Text{"limits.svg", svgDocument(body, "1000")}, curveResolution);
    }
};

struct LimitCase {
    const char* name;
    std::string body;
    int curveResolution;
    // A part of the message that is enough to tell which limit was hit.
    std::string message;
};

class OverLimitTest : public LevelLimitsTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(OverLimitTest, RefusesTheWholeLevelWithAMessage) {
    const LimitCase& c = GetParam();
    // The game element is added so that the level would have a finish if it were accepted; without
    // it the null finish below would prove nothing.
    LevelParser parser = parse(c.body + gameElement(kFullGame), c.curveResolution);
    EXPECT_TRUE(parser.isRefused());
    // Other messages may stand beside the one looked for.
    EXPECT_THAT(parser.getMessages(), Contains(HasSubstr(c.message)));
    // A refused level keeps nothing of what was read before the limit was reached.
    EXPECT_TRUE(parser.getTracks().empty());
    EXPECT_TRUE(parser.getObstacles().empty());
    EXPECT_EQ(parser.getFinish(), nullptr);
}

TEST_P(OverLimitTest, ReadingOnlyRefusesItAlike) {
    // The record server reads levels without building them: it must refuse what the game refuses.
    const LimitCase& c = GetParam();
    const std::string svg = svgDocument(c.body + gameElement(kFullGame), "1000");
    // No world is passed in here: this way of reading yields outlines and positions in place of
    // bodies, and it must reach the same verdict with the same message.
    LevelParser parser = LevelParser::readOnly(LevelParser::Text{"limits.svg", svg}, c.curveResolution);
    EXPECT_TRUE(parser.isRefused());
    EXPECT_THAT(parser.getMessages(), Contains(HasSubstr(c.message)));
    EXPECT_TRUE(parser.getTrackOutlines().empty());
    EXPECT_TRUE(parser.getObstacleOutlines().empty());
    EXPECT_FALSE(parser.getFinishPosition().has_value());
    EXPECT_EQ(world.GetBodyCount(), 0);
}

// Each body goes over one limit. The file is too large because of blanks in a comment, 201 curves
// of 1000 points make 201000, and the square together with MAX_SHAPES obstacles is one path too
// many.
INSTANTIATE_TEST_SUITE_P(
    Limits, OverLimitTest,
    ::testing::Values(
        LimitCase{"FileSize", kSquareTrack + "<!--" + std::string(LevelParser::MAX_FILE_BYTES, ' ') + "-->", 4,
                  "SVG: Couldn't read the file: it has"},
        // 201 curves of 1000 points each, from a file of a few kilobytes.
        LimitCase{"Points", circleOfCurves(201), 1000, "more than 200000 outline points"},
        LimitCase{"Paths", kSquareTrack + obstacles(LevelParser::MAX_SHAPES), 4, "more than 10000 paths"},
        LimitCase{"Crossings", zigzagTrack(2400), 4, "the outlines cross themselves and one another about"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LevelLimitsTest, LevelsJustWithinTheLimitsAreRead) {
    // 199 curves of 1000 points stay just below the 200000 that are allowed.
    LevelParser points = parse(circleOfCurves(199) + gameElement(kFullGame), 1000);
    EXPECT_FALSE(points.isRefused());
    EXPECT_EQ(points.getTracks().size(), 1u);

    // The track counts as a path too, so with MAX_SHAPES - 1 obstacles the level has exactly the
    // allowed number.
    LevelParser paths = parse(kSquareTrack + obstacles(LevelParser::MAX_SHAPES - 1) + gameElement(kFullGame));
    EXPECT_FALSE(paths.isRefused());
    EXPECT_EQ(paths.getObstacles().size(), LevelParser::MAX_SHAPES - 1);
}

TEST_F(LevelLimitsTest, ManyGameElementsMakeOneFinish) {
    // 20,000 of them once made 20,000 overlapping finish circles that crashed the physics engine.
    LevelParser parser = parse(kSquareTrack + repeated(gameElement(kFullGame), 2000));
    EXPECT_FALSE(parser.isRefused());
    // The elements are all counted, though a single finish body is made; the one message tells
    // that the last of them is used.
    EXPECT_EQ(parser.getGameElementCount(), 2000u);
    EXPECT_EQ(countBodiesOfKind(world, BODY_KIND_FINISH), 1);
    EXPECT_EQ(world.GetBodyCount(), 2);  // the track and the finish
    EXPECT_THAT(parser.getMessages(), ElementsAre(HasSubstr("the file has 2000 game elements, only the last")));
}

TEST_F(LevelLimitsTest, MessagesStopAtTheLimitAndCountTheRest) {
    // 60 relative commands, and the path that is left without a point.
    LevelParser parser = parse(pathGroup(repeated("m 1,1 ", 60)));
    // 60 commands and the empty path give 61 messages. Fifty are kept and one closing line counts
    // the other 11, so the list has MAX_MESSAGES + 1 entries.
    ASSERT_EQ(parser.getMessages().size(), LevelParser::MAX_MESSAGES + 1);
    EXPECT_EQ(parser.getMessages().back(), "11 more messages not shown");
    // The fixture clears the shown boxes before each test, so this counts the boxes of this level
    // alone.
    EXPECT_EQ(engine::shownMessageBoxes().size(), LevelParser::MAX_MESSAGES + 1);
}

struct NumberCase {
    const char* text;
    // When this is false, the value in the row has no meaning and is not compared.
    bool read;
    double value;
};

TEST_F(LevelLimitsTest, GameAttributesArePlainDecimals) {
    const NumberCase cases[] = {
        {"12.5", true, 12.5},
        {" -3 ", true, -3},
        {"+.5", true, 0.5},
        {"7.", true, 7},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"10px", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
        // Around the 15 digits read without strtod: the nearest double either way.
        {"123456.789012345", true, 123456.789012345},
        {"-0.1234567890123456789", true, -0.1234567890123456789},
        {"99999.999999999999999", true, 99999.999999999999999},
    };
    for (const NumberCase& c : cases) {
        double value = -1;
        // The whole text has to be a number: blanks around it, a sign and a missing digit on one
        // side of the point are fine, while a unit, an exponent, hexadecimal or a second number is
        // not.
        EXPECT_EQ(LevelParser::readDecimal(c.text, value), c.read) << '"' << c.text << '"';
        if (c.read) {
            // Compared exactly with the compiler's own reading of the same digits.
            // 99999.999999999999999, for instance, is nearest to 100000.
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // In a level: "0x10" once read as 16 (inside a path the same text fails).
    LevelParser parser = parse(gameElement(std::string(kFullGame).replace(0, 6, "x=\"0x10\"")));
    // The first six characters of the attributes, x="10", were replaced. Only that attribute
    // fails: its value stays 0, and the others are read without a message.
    EXPECT_THAT(parser.getMessages(), ElementsAre("Game: Couldn't read starting position x value"));
    EXPECT_EQ(parser.getStartPosition().x, 0.f);
}

TEST_F(LevelLimitsTest, DocumentHeightMustBeAPositiveNumber) {
    // The y axis is flipped with the document height, so without a usable one no track can be
    // placed and the document counts as not read.
    for (const char* height : {"abc", "-100", "0", "0x10", ""}) {
        LevelParser parser(&world, LevelParser::Text{"height.svg", svgDocument(kSquareTrack, height)}, 4);
        EXPECT_THAT(parser.getMessages(), ElementsAre(HasSubstr("SVG: Couldn't read document height"))) << height;
        EXPECT_TRUE(parser.getTracks().empty()) << height;
        EXPECT_FALSE(parser.isDocumentRead()) << height;
    }
    // The height may carry the unit "px", unlike the game attributes above, where "10px" is
    // refused.
    LevelParser withUnit(&world, LevelParser::Text{"unit.svg", svgDocument(kSquareTrack, "1000px")}, 4);
    EXPECT_TRUE(withUnit.getMessages().empty());
    EXPECT_EQ(withUnit.getDocumentHeight(), 1000.0);
}

// --- files ------------------------------------------------------------------------------------------

class LevelFilesTest : public LevelLimitsTest {
protected:
    void SetUp() override {
        LevelLimitsTest::SetUp();
        _assets = engine::test::makeTempDir("level-files");
        // The folders match the level id: "W/S/good" is looked for as Levels/W/S/good.svg under a
        // search path.
        std::filesystem::create_directories(_assets + "/Levels/W/S");
        // Remembered before the temporary folder is added, so TearDown can put back exactly what
        // was there.
        _searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->addSearchPath(_assets, true);
    }
    void TearDown() override {
        // FileUtils is one shared object, so a search path left behind would reach the tests that
        // run later.
        engine::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        LevelLimitsTest::TearDown();
    }
    // The full path for readLevelFile(); the parser finds the same file through the search path by
    // its id.
    std::string level(const std::string& name) const { return _assets + "/Levels/W/S/" + name + ".svg"; }

    std::string _assets;
    std::vector<std::string> _searchPaths;
};

TEST_F(LevelFilesTest, OnlyRegularFilesWithinTheSizeLimitAreRead) {
    ASSERT_EQ(::mkfifo(level("fifo").c_str(), 0600), 0);  // opening it for reading would wait for a writer
    // A folder whose name ends like a level file, so the name alone must not be enough to accept
    // it.
    std::filesystem::create_directory(level("folder"));
    // The game finds only regular files in its assets; the others read as missing.
    const struct {
        const char* name;
        // The reason readLevelFile() gives when it gets the path directly.
        const char* problem;
        // What the parser reports when it looks for the level among the assets.
        const char* message;
    } cases[] = {{"fifo", "it is not a regular file", "Level file doesn't exist"},
                 {"folder", "it is a folder", "Level file doesn't exist"},
                 {"huge", "bytes, at most", "bytes, at most"}};
    {
        std::ofstream(level("huge")).close();
        // Setting the size of an empty file makes it one byte too large without writing the
        // content out.
        std::filesystem::resize_file(level("huge"), LevelParser::MAX_FILE_BYTES + 1);
    }
    // Each file is tried in both ways. The fifo and the folder get a different text from each,
    // while the huge one is a regular file, so both speak of its size.
    for (const auto& c : cases) {
        std::string text, problem;
        EXPECT_FALSE(LevelParser::readLevelFile(level(c.name), text, problem)) << c.name;
        EXPECT_THAT(problem, HasSubstr(c.problem)) << c.name;
        LevelParser parser(&world, std::string("W/S/") + c.name, 4);
        EXPECT_THAT(parser.getMessages(), ElementsAre(HasSubstr(c.message))) << c.name;
        EXPECT_TRUE(parser.getTracks().empty()) << c.name;
    }
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before it is read.
    std::ofstream(level("good")) << svgDocument(kSquareTrack, "1000");
    std::string text, problem;
    EXPECT_TRUE(LevelParser::readLevelFile(level("good"), text, problem)) << problem;
    LevelParser parser(&world, "W/S/good", 4);
    EXPECT_EQ(parser.getTracks().size(), 1u);
}

// --- progress -----------------------------------------------------------------------------------------

class LevelBuildTest : public LevelLimitsTest {
protected:
    void SetUp() override {
        LevelLimitsTest::SetUp();
        // The shared background is there before a level is built; later tests get the same one
        // back.
        ASSERT_NE(ProceduralBackground::getOrCreateGlobalBackground(false), nullptr);
    }
    // A track and obstacles enough for several progress reports.
    std::string body() const { return kSquareTrack + obstacles(400) + gameElement(kFullGame); }
};

TEST_F(LevelBuildTest, ReportsEveryPhaseInOrderUpToTheEnd) {
    std::vector<LevelBuildProgress> reports;
    // The observer given to the parser hears first of the reading, during this constructor, and
    // then of the building in Level::create(), which gets the same parser. The list of reports
    // therefore has to outlive both.
    LevelParser parser(&world, LevelParser::Text{"build.svg", svgDocument(body(), "1000")}, 4,
                       [&](const LevelBuildProgress& progress) {
                           reports.push_back(progress);
                           // Returning true lets the work go on; the next test returns false to
                           // stop it.
                           return true;
                       });
    Level* level = Level::create(&world, parser);
    ASSERT_NE(level, nullptr);
    // At least one report for each of the four phases: READING, SURFACE, PRE_RENDER and DONE.
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front().phase, LevelBuildProgress::Phase::READING);
    EXPECT_EQ(reports.front().fraction, 0.f);
    EXPECT_EQ(reports.back().phase, LevelBuildProgress::Phase::DONE);
    EXPECT_EQ(reports.back().fraction, 1.f);
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].fraction, reports[i - 1].fraction) << i;
        // Phases are compared by their enum values, so these have to stay in the order of the
        // work.
        EXPECT_GE(reports[i].phase, reports[i - 1].phase) << i;
    }
    auto seen = [&](LevelBuildProgress::Phase phase) {
        return std::any_of(reports.begin(), reports.end(), [&](const auto& r) { return r.phase == phase; });
    };
    EXPECT_TRUE(seen(LevelBuildProgress::Phase::SURFACE));
    EXPECT_TRUE(seen(LevelBuildProgress::Phase::PRE_RENDER));
}

TEST_F(LevelBuildTest, AnObserverStopsTheBuildInAnyPhase) {
    for (auto phase : {LevelBuildProgress::Phase::READING, LevelBuildProgress::Phase::SURFACE,
                       LevelBuildProgress::Phase::PRE_RENDER}) {
        // Each round has a world of its own, so nothing of a build stopped halfway is left for the
        // next one.
        b2World buildWorld(b2Vec2(0, 0));
        int callsAfterStop = 0;
        bool stopped = false;
        LevelParser parser(&buildWorld, LevelParser::Text{"build.svg", svgDocument(body(), "1000")}, 4,
                           [&](const LevelBuildProgress& progress) {
                               // Counted before stopped is updated, so the call that asks for the
                               // stop is not counted, but any report after it is.
                               if (stopped) ++callsAfterStop;
                               stopped = stopped || progress.phase == phase;
                               return !stopped;
                           });
        // A stop while reading takes effect in the parser's constructor and leaves a refused level
        // without tracks. In the other two phases the parser is complete and the stop comes inside
        // Level::create().
        if (phase == LevelBuildProgress::Phase::READING) {
            EXPECT_TRUE(parser.isRefused());
            EXPECT_TRUE(parser.getTracks().empty());
        }
        // Whatever the phase, a stopped build returns null, and the parser remembers that it was
        // stopped.
        EXPECT_EQ(Level::create(&buildWorld, parser), nullptr) << static_cast<int>(phase);
        EXPECT_TRUE(parser.wasStopped());
        EXPECT_EQ(callsAfterStop, 0);
        // Frees the autoreleased nodes while buildWorld still exists; it is destroyed at the end
        // of this round, and the fixture's TearDown would come too late.
        engine::AutoreleasePool::current().clear();
    }
}

}  // namespace
