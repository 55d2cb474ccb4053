// Loading bars and sliders: values, clamping, which part of the image is shown, and the slider's
// touch handling and events.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/ui/LoadingBar.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

// Extent in x of what a renderer draws, and the texture's u range over it.
struct Extent {
    float minX, maxX, minU, maxU;
};

Extent extentOf(const Scale9Sprite* renderer) {
    // The bounds start inverted so that the first vertex replaces them. With no quads they come
    // back unchanged, so a test that expects nothing drawn must look at getQuads() instead.
    Extent e{1e9f, -1e9f, 1e9f, -1e9f};
    for (const auto& q : renderer->getQuads()) {
        for (const V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            e.minX = std::min(e.minX, v->vertices.x);
            e.maxX = std::max(e.maxX, v->vertices.x);
            e.minU = std::min(e.minU, v->u);
            e.maxU = std::max(e.maxU, v->u);
        }
    }
    return e;
}

class BarTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // At 200 wide, one percent of the bar is 2 units, which the expected positions below build
        // on.
        uitest::registerImage("test/bar.png", 200, 20);
        uitest::registerImage("test/progress.png", 100, 10);
        // The thumb is 40 tall on a bar of 20, so it can be touched above and below the bar.
        uitest::registerImage("test/thumb.png", 30, 40);
        uitest::registerImage("test/thumb-pressed.png", 30, 40);
    }
};

}  // namespace

TEST_F(BarTest, LoadingBarPercentIsClampedToZeroToHundred) {
    LoadingBar* bar = LoadingBar::create("test/bar.png", 50.f);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    const float inf = std::numeric_limits<float>::infinity();
    // NaN needs its own case: every ordered comparison with it is false, so a plain min/max clamp
    // could let it through.
    const std::vector<std::pair<float, float>> cases = {
        {37.5f, 37.5f}, {0.f, 0.f},   {100.f, 100.f}, {-5.f, 0.f},
        {150.f, 100.f}, {inf, 100.f}, {-inf, 0.f},    {std::nanf(""), 0.f},
    };
    for (const auto& [in, out] : cases) {
        // Each case starts from 60, a result none of them expects, so a call that left the old
        // value in place would fail.
        bar->setPercent(60.f);
        bar->setPercent(in);
        EXPECT_FLOAT_EQ(bar->getPercent(), out) << "set " << in;
    }
}

TEST_F(BarTest, LoadingBarShowsItsShareOfTheImageFromEitherSide) {
    LoadingBar* bar = LoadingBar::create("test/bar.png", 25.f);
    Extent left = extentOf(bar->getVirtualRenderer());
    EXPECT_FLOAT_EQ(left.minX, 0);
    EXPECT_FLOAT_EQ(left.maxX, 50);
    EXPECT_FLOAT_EQ(left.minU, 0);
    EXPECT_FLOAT_EQ(left.maxU, 0.25f) << "the image is revealed, not squeezed";

    // Filled from the right, the same quarter is the last 50 units: x starts at 200 - 50 = 150 and
    // u at 150 / 200 = 0.75.
    bar->setDirection(LoadingBar::Direction::RIGHT);
    Extent right = extentOf(bar->getVirtualRenderer());
    EXPECT_FLOAT_EQ(right.minX, 150);
    EXPECT_FLOAT_EQ(right.maxX, 200);
    EXPECT_FLOAT_EQ(right.minU, 0.75f);

    bar->setPercent(0);
    // Zero percent gives no quads at all, not quads of zero width.
    EXPECT_TRUE(bar->getVirtualRenderer()->getQuads().empty());

    // Nine-sliced to another size, the caps stay whole at the end that is shown.
    bar->setDirection(LoadingBar::Direction::LEFT);
    bar->setScale9Enabled(true);
    // Leaves caps 10 units wide at the left and, since 200 - 10 - 180 = 10, at the right.
    bar->setCapInsets(Rect(10, 5, 180, 10));
    bar->setContentSize(Size(400, 20));
    bar->setPercent(100);
    EXPECT_EQ(bar->getVirtualRenderer()->getQuads().size(), 9u);
    bar->setPercent(50);
    Extent half = extentOf(bar->getVirtualRenderer());
    EXPECT_FLOAT_EQ(half.maxX, 200);
    // Only the drawn part shrinks with the percentage; the bar's own size stays whole.
    EXPECT_EQ(bar->getContentSize(), Size(400, 20));
}

// The 30 units at the image's leading end travel with the edge of the fill, and the body takes
// what is left. At 50 % from the left the fill is 100 units: the body covers 0 to 70 with u up to
// 70 / 200 = 0.35, and the cap covers 70 to 100 with u from 170 / 200 = 0.85. From the right the
// cap is the image's first 30 units, u 0 to 0.15.
TEST_F(BarTest, ABarWithAnEndCapKeepsItAtTheEdgeOfTheFill) {
    LoadingBar* bar = LoadingBar::create("test/bar.png", 100.f);
    ASSERT_NE(bar, nullptr);
    bar->setEndCap(30.f);
    // What a renderer draws in the bar's own units (its position taken in).
    auto drawn = [](const Scale9Sprite* renderer) {
        Extent e = extentOf(renderer);
        // The renderer's left edge is its position less the anchor's share of its width. Its scale
        // is not taken into account.
        const float dx = renderer->getPositionX() - renderer->getContentSize().width * renderer->getAnchorPoint().x;
        e.minX += dx;
        e.maxX += dx;
        return e;
    };
    struct Case {
        LoadingBar::Direction direction;
        float percent;
        // When this or the cap flag is false, the extent after it is left empty and not compared.
        bool body;
        Extent bodyExtent;
        bool cap;
        Extent capExtent;
    };
    using D = LoadingBar::Direction;
    const Case cases[] = {
        {D::LEFT, 100.f, true, {0, 170, 0, 0.85f}, true, {170, 200, 0.85f, 1}},
        {D::LEFT, 50.f, true, {0, 70, 0, 0.35f}, true, {70, 100, 0.85f, 1}},
        {D::LEFT, 10.f, false, {}, true, {0, 20, 0.9f, 1}},  // shorter than the cap: its far part
        {D::LEFT, 0.f, false, {}, false, {}},
        {D::RIGHT, 50.f, true, {130, 200, 0.65f, 1}, true, {100, 130, 0, 0.15f}},
        {D::RIGHT, 10.f, false, {}, true, {180, 200, 0, 0.1f}},
    };
    for (const Case& c : cases) {
        bar->setDirection(c.direction);
        bar->setPercent(c.percent);
        const std::string what = (c.direction == D::LEFT ? "left " : "right ") + std::to_string(c.percent);
        // Stops the test on a mismatch, so that an extent is never taken from a renderer without
        // quads.
        ASSERT_EQ(!bar->getVirtualRenderer()->getQuads().empty(), c.body) << what;
        if (c.body) {
            const Extent e = drawn(bar->getVirtualRenderer());
            EXPECT_NEAR(e.minX, c.bodyExtent.minX, 1e-3f) << what;
            EXPECT_NEAR(e.maxX, c.bodyExtent.maxX, 1e-3f) << what;
            EXPECT_NEAR(e.minU, c.bodyExtent.minU, 1e-5f) << what;
            EXPECT_NEAR(e.maxU, c.bodyExtent.maxU, 1e-5f) << what;
        }
        const Scale9Sprite* cap = bar->getEndCapRenderer();
        // The cap counts as shown only if it is visible and has quads, so either way of hiding it
        // is accepted.
        ASSERT_EQ(cap->isVisible() && !cap->getQuads().empty(), c.cap) << what;
        if (c.cap) {
            const Extent e = drawn(cap);
            EXPECT_NEAR(e.minX, c.capExtent.minX, 1e-3f) << what;
            EXPECT_NEAR(e.maxX, c.capExtent.maxX, 1e-3f) << what;
            EXPECT_NEAR(e.minU, c.capExtent.minU, 1e-5f) << what;
            EXPECT_NEAR(e.maxU, c.capExtent.maxU, 1e-5f) << what;
        }
    }
    // The cap takes the bar's colour like the rest of it.
    bar->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(bar->getEndCapRenderer()->getDisplayedColor(), Color3B(10, 20, 30));
    // Without an end cap the image is only revealed, as before.
    bar->setEndCap(0.f);
    bar->setDirection(D::LEFT);
    bar->setPercent(50.f);
    EXPECT_FALSE(bar->getEndCapRenderer()->isVisible());
    EXPECT_NEAR(drawn(bar->getVirtualRenderer()).maxX, 100.f, 1e-3f);
}

TEST_F(BarTest, SliderValueIsAWholePercentWithinRange) {
    Slider* slider = Slider::create("test/bar.png", "test/thumb.png");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getContentSize(), Size(200, 20));
    slider->setPercent(40);
    EXPECT_EQ(slider->getPercent(), 40);
    // 40 % of the 200 unit bar is 80.
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPositionX(), 80);
    slider->setPercent(-3);
    EXPECT_EQ(slider->getPercent(), 0);
    slider->setPercent(101);
    EXPECT_EQ(slider->getPercent(), 100);
    // Lowering the maximum below the current value of 100 pulls the value down with it.
    slider->setMaxPercent(50);
    EXPECT_EQ(slider->getPercent(), 50);
    // The thumb stands at value / maximum of the width: 50 of 50 is the far end, 200, not 100.
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPositionX(), 200);
}

TEST_F(BarTest, DraggingTheSliderReportsItsChanges) {
    Slider* slider = Slider::create("test/bar.png", "test/thumb.png");
    slider->loadSlidBallTexturePressed("test/thumb-pressed.png");
    slider->loadProgressBarTexture("test/progress.png");
    slider->setPosition(400, 300);  // the bar covers x 300 … 500, y 290 … 310
    scene()->addChild(slider);
    std::vector<std::string> events;
    // The listener reads the percentage while the event is being sent, so the slider must store
    // the new value before it reports the change.
    slider->addEventListener([&](Ref*, Slider::EventType type) {
        switch (type) {
            case Slider::EventType::ON_PERCENTAGE_CHANGED:
                events.push_back("changed:" + std::to_string(slider->getPercent()));
                break;
            case Slider::EventType::ON_SLIDEBALL_DOWN:
                events.push_back("down");
                break;
            case Slider::EventType::ON_SLIDEBALL_UP:
                events.push_back("up");
                break;
            case Slider::EventType::ON_SLIDEBALL_CANCEL:
                events.push_back("cancel");
                break;
        }
    });
    slider->setPercent(10);  // set by the game: no event
    EXPECT_TRUE(events.empty());

    // The thumb is at x 320 for 10 %, so this press lands on the bar beside it. (360 - 300) / 200
    // gives 30, and "down" is expected before the change.
    down(1, 360, 300);     // 30 % of the bar
    move(1, 360.8f, 300);  // 30.4 %: still 30
    move(1, 401.2f, 300);  // 50.6 % rounds to 51
    move(1, 700, 500);     // far past the end and off the bar: 100, still pressed
    EXPECT_TRUE(slider->isHighlighted());
    up(1, 700, 500);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "changed:30", "changed:51", "changed:100", "up"}));
    EXPECT_EQ(slider->getPercent(), 100);
    // Relies on the progress renderer being the second protected child. The cast is unchecked, so
    // a change in the order of the slider's inner nodes must be followed here.
    Extent progress = extentOf(static_cast<Scale9Sprite*>(slider->getProtectedChildren()[1]));
    EXPECT_FLOAT_EQ(progress.maxX, 200) << "the progress image is stretched over the bar";

    // The thumb stands out of the bar; touching it there counts. A system cancel is reported.
    events.clear();
    // At 100 % the thumb is centred on x 500 and reaches up to y 320, while the bar ends at 310.
    // The touch maps to 100 again, so no change is expected between "down" and "cancel".
    down(2, 500, 318);
    cancel(2, 500, 318);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
    events.clear();
    // Same height as before, but the thumb is still at the other end, so nothing is hit.
    down(3, 300, 318);  // above the bar, away from the thumb
    EXPECT_TRUE(events.empty());
}
