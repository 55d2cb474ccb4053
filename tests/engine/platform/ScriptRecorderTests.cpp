/*
 * Checks that a recorded run can be replayed exactly. Input events go through an event dispatcher,
 * whose tap hands them to the recorder; the recorder writes a text script, and the script parser
 * reads it back for comparison with what was sent. The remaining tests cover the parser's run
 * settings, lift positions, size limit and error reports.
 */
#include "engine/platform/ScriptRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/input/EventDispatcher.h"
#include "engine/platform/Script.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Gives an empty string when the file cannot be opened, so a missing recording shows up in the
// checks that follow.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ScriptRecorder, WritesWhatTheDispatcherHeardAsAScriptThatReadsBackBitForBit) {
    const std::string path = test::makeTempDir("script-recorder") + "/run.txt";
    ScriptRecorder recorder;
    std::string error;
    // 1/60 has no exact binary or short decimal form, which makes it a good test of the written
    // digits.
    const float dt = 1.f / 60.f;
    ASSERT_TRUE(recorder.open(path, -123456789L, dt, error)) << error;
    EventDispatcher input;
    // The tap sits in the dispatcher, so the recorder gets events in the order in which they were
    // heard.
    input.setInputTap([&recorder](const InputEvent& e) { recorder.record(e); });

    // Positions that no short decimal holds, a finger lifted where it never moved, a cancelled one,
    // a touch that was never down (ignored by the dispatcher, replayed as ignored) and a key without
    // a script name (dropped).
    const Vec2 down(0.1f, 1234.5678f), moved(-3.3333333f, 1e-7f), lifted(640.25f, 359.99997f);
    // Events carry no frame number. They belong to the frame begun last, so this call has to come
    // before them.
    recorder.beginFrame(3);
    input.touchBegan(1, down);
    input.keyPressed(KeyCode::SPACE);
    recorder.beginFrame(4);
    input.touchMoved(1, moved);
    input.touchBegan(2, Vec2(5.f, 6.f));
    input.keyPressed(KeyCode::UNKNOWN);
    recorder.beginFrame(9);
    input.touchEnded(1, lifted);
    input.touchCancelled(2, Vec2(7.f, 8.f));
    input.touchMoved(42, Vec2(1.f, 1.f));
    input.keyReleased(KeyCode::SPACE);
    // The last frame drawn is 12, and the quit is written for frame 13 so that the replay still
    // draws frame 12.
    recorder.finish(12);
    input.setInputTap(nullptr);

    Script script;
    ASSERT_TRUE(script.parse(readAll(path), error)) << error << "\n" << readAll(path);
    // The settings are optional values; the test stops here before it would read one that is
    // absent.
    ASSERT_TRUE(script.seed());
    EXPECT_EQ(*script.seed(), -123456789L);
    ASSERT_TRUE(script.fixedDt());
    EXPECT_EQ(*script.fixedDt(), dt);
    EXPECT_EQ(script.quitFrame(), 13) << "the replay draws the 12 frames of the run";

    using K = ScriptCommand::Kind;
    struct Expected {
        long frame;
        K kind;
        int id;
        Vec2 at;
        const char* key;
    };
    // One row per line expected in the recording. The unknown key of frame 4 has no row, while the
    // move of finger 42 has one.
    const Expected expected[] = {
        {3, K::TOUCH_DOWN, 1, down, ""},
        {3, K::KEY_DOWN, 0, {}, "space"},
        {4, K::TOUCH_MOVE, 1, moved, ""},
        {4, K::TOUCH_DOWN, 2, {5.f, 6.f}, ""},
        {9, K::TOUCH_UP, 1, lifted, ""},
        {9, K::TOUCH_CANCEL, 2, {7.f, 8.f}, ""},
        {9, K::TOUCH_MOVE, 42, {1.f, 1.f}, ""},
        {9, K::KEY_UP, 0, {}, "space"},
        {13, K::QUIT, 0, {}, ""},
    };
    std::vector<ScriptCommand> all;
    // Walking the frames from 1 upwards joins the commands in replay order, ready to be compared
    // row by row.
    for (long f = 1; f <= script.lastFrame(); ++f) {
        for (const ScriptCommand& c : script.commandsAt(f)) all.push_back(c);
    }
    ASSERT_EQ(all.size(), std::size(expected)) << readAll(path);
    for (size_t i = 0; i < all.size(); ++i) {
        const Expected& e = expected[i];
        const ScriptCommand& c = all[i];
        EXPECT_EQ(c.frame, e.frame) << "command " << i;
        EXPECT_EQ(c.kind, e.kind) << "command " << i;
        if (e.kind == K::KEY_DOWN || e.kind == K::KEY_UP) {
            EXPECT_EQ(c.argument, e.key) << "command " << i;
        } else if (e.kind != K::QUIT) {
            EXPECT_EQ(c.touchId, e.id) << "command " << i;
            // Exact: a replay must put every finger on the very same float.
            EXPECT_EQ(c.position.x, e.at.x) << "command " << i;
            EXPECT_EQ(c.position.y, e.at.y) << "command " << i;
        }
        // The lift position must be written out, because finger 1 rises at a point it never moved
        // to.
        if (e.kind == K::TOUCH_UP || e.kind == K::TOUCH_CANCEL) {
            EXPECT_TRUE(c.positionGiven) << "command " << i;
        }
    }
}

TEST(ScriptRecorder, AnUnwritablePathIsAnError) {
    ScriptRecorder recorder;
    std::string error;
    // The folders on the way do not exist, so the file cannot be created.
    EXPECT_FALSE(recorder.open(test::makeTempDir("script-recorder-bad") + "/no/such/folder/run.txt", 1, 0.1f, error));
    EXPECT_NE(error.find("run.txt"), std::string::npos) << error;
    EXPECT_FALSE(recorder.isOpen());
}

TEST(Script, ReadsTheRunSettingsAndWhereAFingerLifts) {
    Script s;
    std::string error;
    ASSERT_TRUE(
        s.parse("seed 42\nfixed-dt 0.02\nat 2 touch-down 1 10 20\nat 3 touch-up 1 30 40.5\n"
                "at 4 touch-cancel 2\n",
                error))
        << error;
    // An absent setting would read as 0 here and fail the comparison.
    EXPECT_EQ(s.seed().value_or(0), 42);
    EXPECT_EQ(s.fixedDt().value_or(0.f), 0.02f);
    // 0 means that the script has no quit command, which cannot clash with a frame since frames
    // start at 1.
    EXPECT_EQ(s.quitFrame(), 0);
    ASSERT_EQ(s.commandsAt(3).size(), 1u);
    EXPECT_TRUE(s.commandsAt(3)[0].positionGiven);
    EXPECT_EQ(s.commandsAt(3)[0].position, Vec2(30.f, 40.5f));
    // A lift without coordinates is valid too, and the flag tells the two forms apart.
    EXPECT_FALSE(s.commandsAt(4)[0].positionGiven);

    ASSERT_TRUE(s.parse("at 1 quit\n", error));
    EXPECT_FALSE(s.seed()) << "a new text forgets the settings of the last one";
    EXPECT_FALSE(s.fixedDt());
}

TEST(Script, ATextBeyondTheSizeLimitIsRefusedUnread) {
    Script s;
    std::string error;
    // Comments only: refused for its size, not for a line.
    EXPECT_FALSE(s.parse(std::string(Script::MAX_SIZE + 1, '#'), error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_TRUE(s.parse(std::string(1000, '#'), error)) << error;
    EXPECT_FALSE(s.load(test::makeTempDir("script-missing") + "/none.txt", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(Script, RejectsMalformedSettingsAndLiftPositions) {
    // A fixed step must be a number above 0 and below 2, and a lift takes either no position or
    // exactly two coordinates.
    const char* bad[] = {
        "seed",
        "seed x",
        "seed 1 2",
        "fixed-dt 0",
        "fixed-dt -0.1",
        "fixed-dt 2",
        "fixed-dt nan",
        "fixed-dt",
        "at 2 touch-up 1 5",
        "at 2 touch-up 1 x 5",
        "at 2 touch-cancel 1 5 6 7",
    };
    for (const char* text : bad) {
        Script s;
        std::string error;
        EXPECT_FALSE(s.parse(std::string("at 1 quit\n") + text + "\n", error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << text << ": " << error;
        EXPECT_TRUE(s.empty()) << text;
        EXPECT_FALSE(s.seed()) << text;
    }
    Script twice;
    std::string error;
    // Each line is valid alone; the repeated setting is the error, reported at the second one.
    EXPECT_FALSE(twice.parse("seed 1\nseed 2\n", error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}
