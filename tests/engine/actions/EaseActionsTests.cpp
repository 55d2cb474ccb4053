/*
 * Checks the easing curves first as plain functions and then through the actions that wrap a move
 * with them. The small lambdas fix a rate for each curve, and both the sample table and the action
 * test use them, so the same function that is checked by number also predicts the node's path. The
 * action tests drive a node through the engine's frame steps, where the first step after runAction
 * shows time zero. The remaining cases cover cloning, a null inner action and a rate of zero.
 */
#include "engine/actions/EaseActions.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/EngineTime.h"

using namespace engine;
using enginetest::stepFrame;
using enginetest::stepFrames;

namespace {

struct CurvePoint {
    const char* curve;
    // Held as a function of time alone, so curves with and without a rate fit in one table.
    std::function<float(float)> f;
    float t;
    float expected;
};

void PrintTo(const CurvePoint& p, std::ostream* os) { *os << p.curve << "(" << p.t << ")"; }

class EasingCurveTest : public ::testing::TestWithParam<CurvePoint> {};

TEST_P(EasingCurveTest, MatchesTheCurveAtSamplePoints) {
    const CurvePoint& p = GetParam();
    EXPECT_NEAR(p.f(p.t), p.expected, 1e-6f) << p.curve << " at t = " << p.t;
}

const auto in2 = [](float t) { return easing::in(t, 2.f); };
const auto in3 = [](float t) { return easing::in(t, 3.f); };
const auto out2 = [](float t) { return easing::out(t, 2.f); };
const auto bounce = [](float t) { return easing::bounceOut(t); };

// The expected values are worked out by hand: out2 at 0.81 is the square root, 0.9, and bounce at
// 0.2 is 7.5625 * 0.2^2 = 0.3025.
INSTANTIATE_TEST_SUITE_P(
    Easing, EasingCurveTest,
    ::testing::Values(CurvePoint{"in2", in2, 0.f, 0.f}, CurvePoint{"in2", in2, 0.5f, 0.25f},
                      CurvePoint{"in2", in2, 0.9f, 0.81f}, CurvePoint{"in2", in2, 1.f, 1.f},
                      CurvePoint{"in3", in3, 0.5f, 0.125f}, CurvePoint{"out2", out2, 0.f, 0.f},
                      CurvePoint{"out2", out2, 0.25f, 0.5f}, CurvePoint{"out2", out2, 0.81f, 0.9f},
                      CurvePoint{"out2", out2, 1.f, 1.f},
                      // First drop, then three bounces, each touching 1 at the breakpoints.
                      CurvePoint{"bounce", bounce, 0.f, 0.f}, CurvePoint{"bounce", bounce, 0.2f, 0.3025f},
                      CurvePoint{"bounce", bounce, 1.f / 2.75f, 1.f}, CurvePoint{"bounce", bounce, 0.5f, 0.765625f},
                      CurvePoint{"bounce", bounce, 1.5f / 2.75f, 0.75f}, CurvePoint{"bounce", bounce, 2.f / 2.75f, 1.f},
                      CurvePoint{"bounce", bounce, 0.8f, 0.94f}, CurvePoint{"bounce", bounce, 2.25f / 2.75f, 0.9375f},
                      CurvePoint{"bounce", bounce, 2.5f / 2.75f, 1.f}, CurvePoint{"bounce", bounce, 0.95f, 0.98453125f},
                      CurvePoint{"bounce", bounce, 2.625f / 2.75f, 0.984375f}, CurvePoint{"bounce", bounce, 1.f, 1.f}));

// Compared with EXPECT_EQ, not the 1e-6 tolerance of the sample table. The rates cover one below 1
// and one that is not a whole number.
TEST(EasingCurve, EndsAreExact) {
    for (float rate : {0.5f, 2.f, 3.7f}) {
        EXPECT_EQ(easing::in(0.f, rate), 0.f);
        EXPECT_EQ(easing::in(1.f, rate), 1.f);
        EXPECT_EQ(easing::out(0.f, rate), 0.f);
        EXPECT_EQ(easing::out(1.f, rate), 1.f);
    }
    EXPECT_EQ(easing::bounceOut(0.f), 0.f);
    EXPECT_EQ(easing::bounceOut(1.f), 1.f);
}

TEST(EasingCurve, BounceStaysWithinZeroAndOne) {
    for (int i = 0; i <= 1000; ++i) {
        float v = easing::bounceOut(static_cast<float>(i) / 1000.f);
        EXPECT_GE(v, 0.f);
        // Only the upper bound has room for rounding, as the curve touches 1 at several points.
        EXPECT_LE(v, 1.f + 1e-6f);
    }
}

using EaseActionTest = enginetest::EngineTimeTest;

// The wrapped move follows the curve: at each step its share of the way is curve(elapsed / duration).
TEST_F(EaseActionTest, WrappedActionFollowsTheCurve) {
    struct Case {
        const char* name;
        std::function<ActionInterval*(ActionInterval*)> wrap;
        std::function<float(float)> curve;
    };
    const Case cases[] = {
        {"EaseIn", [](ActionInterval* a) { return EaseIn::create(a, 2.f); }, in2},
        {"EaseOut", [](ActionInterval* a) { return EaseOut::create(a, 2.f); }, out2},
        {"EaseBounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, bounce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        node->setPosition(0, 0);
        // The RefPtr keeps the action alive after it has finished, so that isDone can still be
        // asked below.
        RefPtr<ActionInterval> eased = c.wrap(MoveBy::create(2.f, Vec2(200, 0)));
        ASSERT_TRUE(eased);
        EXPECT_EQ(eased->getDuration(), 2.f);
        node->runAction(eased.get());
        // This step shows t = 0 and moves nothing. The 16 steps of the loop then fill the 2
        // seconds, so after step i the share of time is i / 16; EaseIn at i = 8 stands at 200 *
        // 0.5^2 = 50.
        stepFrame(0.125f);
        for (int i = 1; i <= 16; ++i) {
            stepFrame(0.125f);
            EXPECT_NEAR(node->getPositionX(), 200.f * c.curve(static_cast<float>(i) / 16.f), 1e-3f) << "step " << i;
        }
        EXPECT_TRUE(eased->isDone());
        EXPECT_EQ(node->getPosition(), Vec2(200, 0));
    }
}

TEST_F(EaseActionTest, CloneKeepsTheRate) {
    Node* node = addNode();
    node->setPosition(0, 0);
    RefPtr<EaseIn> original = EaseIn::create(MoveBy::create(1.f, Vec2(100, 0)), 3.f);
    node->runAction(original->clone());
    // Three steps reach t = 0.5, since the first one counts as zero. A clone that fell back to
    // rate 2 would stand at 25 and one without easing at 50.
    stepFrames(3, 0.25f);
    EXPECT_EQ(node->getPositionX(), 12.5f);  // 0.5^3 of the way
}

// A null inner action is handed on as a null result, so callers must be ready for one from these
// factories.
TEST_F(EaseActionTest, NullInnerActionGivesNull) {
    EXPECT_EQ(EaseIn::create(nullptr, 2.f), nullptr);
    EXPECT_EQ(EaseOut::create(nullptr, 2.f), nullptr);
    EXPECT_EQ(EaseBounceOut::create(nullptr), nullptr);
}

TEST_F(EaseActionTest, NonPositiveRateIsLinear) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->runAction(EaseOut::create(MoveBy::create(1.f, Vec2(100, 0)), 0.f));
    // Two steps reach t = 0.25, and a linear move stands at 25 there. Rate 2 would give 50, so the
    // result shows that rate 0 leaves the time unchanged.
    stepFrames(2, 0.25f);
    EXPECT_EQ(node->getPositionX(), 25.f);
}

}  // namespace
