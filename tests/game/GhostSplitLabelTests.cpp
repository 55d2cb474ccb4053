/*
 * Drives one scripted run twice to test the split between the player and a ghost: the first pass
 * records the player's samples, the second races them, edited or not, and collects the label's
 * split after each frame. The input depends only on the frame number, so both passes should take
 * the same path and the split should show nothing but the delay put into the ghost. A negative
 * split means the player is ahead. The other tests cover when the label is visible and how a split
 * becomes text.
 */
#include "game/GhostSplitLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/text/Label.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"
#include "ghost/GhostDocument.h"
#include "ghost/Record.h"

namespace {

using engine::KeyCode;
using gametest::FRAME;

// The last key change comes at frame 190, which leaves 50 frames of straight driving at the end.
constexpr int RUN_FRAMES = 240;

// The player's input of frame `i` of the run: boosted at once, a wide right turn, a full circle to the
// left while the boost runs out, then straight on boosted again. The circle brings the path back over
// itself.
void input(int i) {
    // Only changes are sent: a key counts as held from its press to its release, so DOWN_ARROW
    // steers from frame 20 up to 50 and UP_ARROW from 60 up to 168.
    engine::EventDispatcher* in = engine::Director::getInstance()->getEventDispatcher();
    switch (i) {
        case 0:
            in->keyPressed(KeyCode::SPACE);
            break;
        case 20:
            in->keyPressed(KeyCode::DOWN_ARROW);
            break;
        case 50:
            in->keyReleased(KeyCode::DOWN_ARROW);
            break;
        case 60:
            in->keyReleased(KeyCode::SPACE);
            in->keyPressed(KeyCode::UP_ARROW);
            break;
        case 168:
            in->keyReleased(KeyCode::UP_ARROW);
            break;
        case 190:
            in->keyPressed(KeyCode::SPACE);
            break;
        default:
            break;
    }
}

class GhostSplitLabelTest : public gametest::GameFixture {
protected:
    // The script ends with SPACE still down, and a test that stops early can leave an arrow down
    // too. Releasing them here keeps held keys out of the next test.
    void TearDown() override {
        input()->keyReleased(KeyCode::SPACE);
        input()->keyReleased(KeyCode::UP_ARROW);
        input()->keyReleased(KeyCode::DOWN_ARROW);
        gametest::GameFixture::TearDown();
    }
    using gametest::GameFixture::input;

    // The samples of one run of the input above, driven without a ghost.
    std::vector<GhostPosition> recordRun() {
        GameLayer* layer = startRun("arena.svg");
        EXPECT_NE(layer, nullptr);
        // The ASSERT_ macros return without a value, so they can't be used in a function that
        // returns a vector. The callers notice the empty result by its size.
        if (!layer) return {};
        // The call below needs the leading ::, because the fixture's own input() hides the free
        // function.
        for (int i = 0; i < RUN_FRAMES; ++i) {
            ::input(i);
            frame();
        }
        EXPECT_FALSE(layer->isPlayerCrashed());
        // Copied into a local before the layer leaves the scene, since the recorder belongs to the
        // layer and may go with it.
        std::vector<GhostPosition> samples = layer->getGhostRecorder().getRecordedGhost();
        layer->removeFromParent();
        return samples;
    }

    // Drives the same input again against `ghost`; the split of every frame.
    std::vector<float> raceAgainst(const std::vector<GhostPosition>& ghost) {
        GameLayer* layer = startRun("arena.svg");
        EXPECT_NE(layer, nullptr);
        if (!layer) return {};
        // The samples reach the layer as a written document, so the race also depends on their
        // surviving the writing and reading.
        layer->setGhost(Record("0", "Alice", "", "", "", "4", writeGhostDocument(ghost)));
        EXPECT_TRUE(layer->isGhostActive());
        GhostSplitLabel* label = layer->getGhostSplitLabel();
        EXPECT_NE(label, nullptr);
        if (!label) return {};
        std::vector<float> splits;
        for (int i = 0; i < RUN_FRAMES; ++i) {
            ::input(i);
            frame();
            EXPECT_TRUE(label->isVisible()) << "frame " << i;
            EXPECT_EQ(label->getLabel()->getString(), GhostSplitLabel::format(label->getSplit()));
            splits.push_back(label->getSplit());
        }
        return splits;
    }
};

TEST_F(GhostSplitLabelTest, AgainstItsOwnRunReplayedThePlayerStaysEvenWithinAFrame) {
    const std::vector<GhostPosition> ghost = recordRun();
    ASSERT_GT(ghost.size(), 15u);
    const std::vector<float> splits = raceAgainst(ghost);
    ASSERT_EQ(splits.size(), static_cast<size_t>(RUN_FRAMES));
    // The circle lasts 108 frames, so matching the player to the wrong pass over the crossing
    // would miss by far more than the one frame allowed.
    for (size_t i = 0; i < splits.size(); ++i) ASSERT_NEAR(splits[i], 0.f, FRAME) << "frame " << i;
}

TEST_F(GhostSplitLabelTest, AGhostThatStartedLaterShowsItsDelayAsTheLeadInGreen) {
    // The same run, but the ghost waited half a second at the start before it set off.
    constexpr float DELAY = 0.5f;
    std::vector<GhostPosition> ghost = recordRun();
    ASSERT_GT(ghost.size(), 15u);
    // Sample 0 keeps its time and the others move back: one at 0.1 s would now be at 0.6 s. The
    // extra sample at 0.5 s repeats the start position, so the ghost stands still until then
    // instead of drifting towards its next sample.
    for (size_t i = 1; i < ghost.size(); ++i) ghost[i].time += DELAY;
    ghost.insert(ghost.begin() + 1, GhostPosition(DELAY, ghost[0].x, ghost[0].y, ghost[0].rotation, false));
    const std::vector<float> splits = raceAgainst(ghost);
    ASSERT_EQ(splits.size(), static_cast<size_t>(RUN_FRAMES));
    // From the first step on, the player is half a second ahead wherever it is.
    for (size_t i = 1; i < splits.size(); ++i) ASSERT_NEAR(splits[i], -DELAY, FRAME) << "frame " << i;
    // recordRun() removed its layer, while raceAgainst() leaves its own in the scene as the last
    // child.
    GhostSplitLabel* label = dynamic_cast<GameLayer*>(scene()->getChildren().back())->getGhostSplitLabel();
    // The three bytes are the UTF-8 form of the minus sign U+2212. The literal is split after them
    // because a hex escape takes in all hex digits that follow, including the 0 of "0.50".
    EXPECT_EQ(label->getLabel()->getString(),
              "\xE2\x88\x92"
              "0.50");
    EXPECT_EQ(label->getLabel()->getColor(), GhostSplitLabel::AHEAD);
}

TEST_F(GhostSplitLabelTest, HiddenWithoutAGhostInTheDevelopmentViewAndAfterTheGhostIsRemoved) {
    GameLayer* layer = startRun("arena.svg");
    GhostSplitLabel* label = layer->getGhostSplitLabel();
    ASSERT_NE(label, nullptr);
    frames(5);
    EXPECT_FALSE(label->isVisible()) << "no ghost races";
    layer->setGhost(Record("0", "Alice", "", "", "", "4",
                           R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false},{"t":1,"x":900,"y":0,"r":0,"b":false}]})"));
    frame();
    EXPECT_TRUE(label->isVisible());
    layer->toggleDevelopementMode(nullptr, engine::Widget::TouchEventType::BEGAN);
    frame();
    EXPECT_FALSE(label->isVisible()) << "the development view";
    layer->toggleDevelopementMode(nullptr, engine::Widget::TouchEventType::BEGAN);
    frame();
    EXPECT_TRUE(label->isVisible());
    // No frame runs before the check, so setPaused() itself has to hide the label.
    layer->setPaused(true);
    EXPECT_FALSE(label->isVisible()) << "paused, like the time";
    layer->setPaused(false);
    frame();
    layer->removeGhost();
    frame();
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(label->hasGhost());
}

TEST(GhostSplitLabelFormat, SignedHundredthsWithARealMinus) {
    struct Case {
        float seconds;
        const char* text;
    };
    // The sign follows the rounded value: -0.004 rounds to zero and gets a plus, -0.006 becomes
    // 0.01 with a minus. NaN and infinity read as zero, while huge finite values stop at 9999.
    const Case cases[] = {
        {0.42f, "+0.42"},
        {-1.1f,
         "\xE2\x88\x92"
         "1.10"},
        {0.f, "+0.00"},
        {0.004f, "+0.00"},
        {-0.004f, "+0.00"},  // rounds to nothing: no minus in front of zero
        {-0.006f,
         "\xE2\x88\x92"
         "0.01"},
        {12.3456f, "+12.35"},
        {std::numeric_limits<float>::quiet_NaN(), "+0.00"},
        {std::numeric_limits<float>::infinity(), "+0.00"},
        {1e30f, "+9999.00"},
        {-1e30f,
         "\xE2\x88\x92"
         "9999.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(GhostSplitLabel::format(c.seconds), c.text) << c.seconds;
}

}  // namespace
