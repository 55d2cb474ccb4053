/*
 * Checks two pieces of platform code that need no window. The first is the viewport that fits a
 * fixed design size into a frame of any shape. The second is the parser that turns a text script
 * into commands looked up by frame number, with errors that name the line.
 */
#include <gtest/gtest.h>

#include "engine/platform/GLView.h"
#include "engine/platform/Script.h"

using namespace engine;

TEST(DesignResolution, ShowAllKeepsTheWholeDesignVisible) {
    struct Case {
        Size frame, design;
        Rect expected;
    };
    // The scale is the smaller of the two side ratios, and what is left over is split into two
    // equal bars. For 1280 × 720 in 1024 × 768 that is min(0.8, 1.07) = 0.8, so 1024 × 576 with
    // (768 - 576) / 2 = 96 above and below.
    const Case cases[] = {
        {Size(1280, 720), Size(1280, 720), Rect(0, 0, 1280, 720)},
        {Size(1920, 1080), Size(1280, 720), Rect(0, 0, 1920, 1080)},
        {Size(1024, 768), Size(1280, 960), Rect(0, 0, 1024, 768)},
        // A design of another shape gets bars: 16:9 in a 4:3 frame is letterboxed.
        {Size(1024, 768), Size(1280, 720), Rect(0, 96, 1024, 576)},
        {Size(2000, 720), Size(1280, 720), Rect(360, 0, 1280, 720)},
    };
    for (const auto& c : cases) {
        Rect r = GLView::showAllViewport(c.frame, c.design);
        EXPECT_FLOAT_EQ(r.origin.x, c.expected.origin.x) << c.frame.width << "x" << c.frame.height;
        EXPECT_FLOAT_EQ(r.origin.y, c.expected.origin.y) << c.frame.width << "x" << c.frame.height;
        EXPECT_FLOAT_EQ(r.size.width, c.expected.size.width) << c.frame.width << "x" << c.frame.height;
        EXPECT_FLOAT_EQ(r.size.height, c.expected.size.height) << c.frame.width << "x" << c.frame.height;
    }
}

TEST(Script, ParsesEveryCommandAndOrdersByFrame) {
    Script s;
    std::string error;
    // Frame 5 stands before frame 3 on purpose: the lookup must not depend on the order of the
    // lines.
    ASSERT_TRUE(
        s.parse("# comment\n"
                "at 5 touch-down 1 100 200.5\n"
                "at 3 key-down up\n"
                "\n"
                "at 5 touch-move 1 110 200\n"
                "at 6 touch-up 1\n"
                "at 7 screenshot out/shot 1.png\n"
                "at 9 quit\n",
                error))
        << error;
    EXPECT_EQ(s.lastFrame(), 9);
    auto five = s.commandsAt(5);
    // Commands of one frame keep their order in the text, so the finger goes down before it moves.
    ASSERT_EQ(five.size(), 2u);
    EXPECT_EQ(five[0].kind, ScriptCommand::Kind::TOUCH_DOWN);
    EXPECT_FLOAT_EQ(five[0].position.y, 200.5f);
    EXPECT_EQ(five[1].kind, ScriptCommand::Kind::TOUCH_MOVE);
    // The file name is the rest of the line, spaces included.
    EXPECT_EQ(s.commandsAt(7)[0].argument, "out/shot 1.png");
    EXPECT_EQ(s.commandsAt(3)[0].argument, "up");
    EXPECT_TRUE(s.commandsAt(4).empty());
}

TEST(Script, RejectsMalformedLinesWithTheirNumber) {
    // Frames count from 1, so frame 0 is refused, and so are words left over after a complete
    // command.
    const char* bad[] = {
        "at x touch-down 1 2 3",   "at 0 quit",       "at 2 touch-down 1 2", "at 2 jump",
        "at 2 key-down nosuchkey", "at 2 screenshot", "on 2 quit",           "at 2 quit now",
    };
    for (const char* line : bad) {
        Script s;
        std::string error;
        EXPECT_FALSE(s.parse(std::string("at 1 quit\n") + line + "\n", error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_TRUE(s.empty());
    }
}
