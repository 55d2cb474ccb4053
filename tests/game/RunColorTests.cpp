/*
 * Checks that run colours are darkened until they can be read on the two backgrounds, and no
 * further than that. The first tests work on the functions alone, with fixed colours and then
 * thousands of random ones. The last starts real runs and checks that the layer, its time label
 * and its boost bar show readable colours.
 */
#include "game/RunColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/Utilities.h"
#include "engine/base/Random.h"
#include "engine/text/Label.h"
#include "engine/ui/LoadingBar.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"

namespace {

using engine::Color3B;

// Both limits must hold, since the same colour is used on the paper and on the track.
bool reads(const Color3B& c) {
    return runcolor::contrast(c, runcolor::PAPER) >= runcolor::MIN_CONTRAST_ON_PAPER &&
           runcolor::contrast(c, runcolor::TRACK) >= runcolor::MIN_CONTRAST_ON_TRACK;
}

// The contrast is the ratio of the two luminances, each raised by 0.05, with the lighter on top.
// Black and white give 1.05 / 0.05 = 21 in either order, and equal colours give 1.
TEST(RunColor, ContrastFollowsRelativeLuminance) {
    EXPECT_NEAR(runcolor::contrast({0, 0, 0}, {255, 255, 255}), 21.f, 1e-3f);
    EXPECT_NEAR(runcolor::contrast({255, 255, 255}, {0, 0, 0}), 21.f, 1e-3f);
    EXPECT_NEAR(runcolor::contrast({119, 119, 119}, {255, 255, 255}), 4.48f, 0.01f);
    EXPECT_FLOAT_EQ(runcolor::contrast({10, 200, 30}, {10, 200, 30}), 1.f);
}

TEST(RunColor, PaleColoursAreDarkenedInProportionAndDarkOnesKept) {
    struct Case {
        Color3B color;
        bool kept;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},        {{20, 40, 120}, true},    {{120, 20, 20}, true},  {{255, 255, 255}, false},
        {{255, 200, 220}, false}, {{180, 230, 120}, false}, {{255, 255, 0}, false}, {{0, 255, 255}, false},
    };
    for (const Case& c : cases) {
        const Color3B result = runcolor::readable(c.color);
        EXPECT_TRUE(reads(result)) << int(c.color.r) << " " << int(c.color.g) << " " << int(c.color.b);
        // Checks both ways: a colour that already reads must come back unchanged, and a pale one
        // must not.
        EXPECT_EQ(result == c.color, c.kept) << int(c.color.r) << " " << int(c.color.g) << " " << int(c.color.b);
    }
    // The same grey, the same hue.
    const Color3B grey = runcolor::readable({255, 255, 255});
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    const Color3B yellow = runcolor::readable({255, 255, 0});
    EXPECT_EQ(yellow.r, yellow.g);
    EXPECT_EQ(yellow.b, 0);
}

TEST(RunColor, EveryRandomColourReadsAndStaysAsLightAsItCan) {
    // A fixed seed gives the same 3000 colours in each run, so a failing index can be reproduced.
    engine::seedRandom(5);
    int darkened = 0;
    for (int i = 0; i < 3000; ++i) {
        const Color3B color = randomColor();
        const Color3B result = runcolor::readable(color);
        ASSERT_TRUE(reads(result)) << i;
        EXPECT_LE(result.r, color.r);
        EXPECT_LE(result.g, color.g);
        EXPECT_LE(result.b, color.b);
        if (result == color) continue;
        ++darkened;
        // Channel proportions kept (to the rounding of a channel).
        const float factor = static_cast<float>(std::max({result.r, result.g, result.b})) /
                             static_cast<float>(std::max({color.r, color.g, color.b}));
        EXPECT_NEAR(result.r, color.r * factor, 1.5f) << i;
        EXPECT_NEAR(result.g, color.g * factor, 1.5f) << i;
        EXPECT_NEAR(result.b, color.b * factor, 1.5f) << i;
        // No darker than needed: just past the least contrast that binds.
        const float margin = std::min(runcolor::contrast(result, runcolor::PAPER) / runcolor::MIN_CONTRAST_ON_PAPER,
                                      runcolor::contrast(result, runcolor::TRACK) / runcolor::MIN_CONTRAST_ON_TRACK);
        EXPECT_LT(margin, 1.06f) << i;
    }
    // Colours that were kept skip the checks above, so this makes sure that enough of them were
    // really tested.
    EXPECT_GT(darkened, 1000);  // most random colours are too pale as drawn
}

class RunColorLayerTest : public gametest::GameFixture {};

TEST_F(RunColorLayerTest, TheRunsControlsTakeTheDrawnColourMadeReadable) {
    for (long seed : {1L, 2L, 9L}) {
        engine::seedRandom(seed);
        const Color3B drawn = randomColor();
        // Seeding again makes the run draw the same colour as the line above. This relies on the
        // colour being the first random number a starting run takes.
        engine::seedRandom(seed);
        GameLayer* layer = startRun("arena.svg");
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getGlobalColor(), runcolor::readable(drawn)) << seed;
        EXPECT_TRUE(reads(layer->getTimeLabel()->getColor())) << seed;
        EXPECT_TRUE(reads(layer->getBoostBar()->getColor())) << seed;
        layer->removeFromParent();
    }
}

}  // namespace
