/*
 * Checks actions that run over time, by comparing a node's whole state with the state expected at
 * given moments. One table of one-second actions is followed at the start, the middle and the end
 * with frame times that add up exactly; a second table uses a 60 Hz frame time to show that end
 * values do not depend on how the frames add up. Both tables describe states as changes to one
 * common start state. The move tests then cover what a single action cannot show: moves that
 * overlap, positions changed from outside, and durations or frame times of zero or below.
 */
#include "engine/actions/IntervalActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeState.h"
#include "support/EngineTime.h"

using namespace engine;
using enginetest::NodeState;
using enginetest::stepFrame;
using enginetest::stepFrames;

namespace {

struct TimedCase {
    const char* name;
    // A function and not a finished action, so that the action is made inside the running test and
    // each test has its own.
    std::function<FiniteTimeAction*()> make;  // a one-second action
    NodeState start;
    NodeState half;  // after 0.5 s
    NodeState end;
};

// GoogleTest finds this by argument lookup and prints the name in its messages, not the raw bytes
// of the struct.
void PrintTo(const TimedCase& c, std::ostream* os) { *os << c.name; }

const NodeState kStart;

// Halfway values are start plus half the way: MoveBy goes from (10, 20) to (10 + 50, 20 - 25) =
// (60, -5), RotateBy from 30 to 30 - 45 = -15, and TintTo from (0, 100, 255) to (127.5, 50, 155)
// with red rounded up to 128. In Sequence the move is complete at 0.5 s and the fade has not begun
// to show; in Spawn the shorter fade is over while the move is halfway.
std::vector<TimedCase> timedCases() {
    return {
        {"MoveBy", [] { return MoveBy::create(1.f, Vec2(100, -50)); }, kStart,
         kStart.with([](NodeState& s) { s.position = Vec2(60, -5); }),
         kStart.with([](NodeState& s) { s.position = Vec2(110, -30); })},
        {"MoveTo", [] { return MoveTo::create(1.f, Vec2(110, -30)); }, kStart,
         kStart.with([](NodeState& s) { s.position = Vec2(60, -5); }),
         kStart.with([](NodeState& s) { s.position = Vec2(110, -30); })},
        {"ScaleToUniform", [] { return ScaleTo::create(1.f, 3.f); }, kStart,
         kStart.with([](NodeState& s) { s.scaleX = s.scaleY = 2.f; }),
         kStart.with([](NodeState& s) { s.scaleX = s.scaleY = 3.f; })},
        {"ScaleToXY", [] { return ScaleTo::create(1.f, 2.f, 0.f); }, kStart,
         kStart.with([](NodeState& s) { s.scaleX = 1.5f, s.scaleY = 0.5f; }),
         kStart.with([](NodeState& s) { s.scaleX = 2.f, s.scaleY = 0.f; })},
        {"RotateBy", [] { return RotateBy::create(1.f, -90.f); }, kStart,
         kStart.with([](NodeState& s) { s.rotation = -15.f; }), kStart.with([](NodeState& s) { s.rotation = -60.f; })},
        {"FadeIn", [] { return FadeIn::create(1.f); }, kStart.with([](NodeState& s) { s.opacity = 0; }),
         kStart.with([](NodeState& s) { s.opacity = 128; }),  // 127.5 rounds up
         kStart.with([](NodeState& s) { s.opacity = 255; })},
        {"FadeOut", [] { return FadeOut::create(1.f); }, kStart, kStart.with([](NodeState& s) { s.opacity = 100; }),
         kStart.with([](NodeState& s) { s.opacity = 0; })},
        {"FadeTo", [] { return FadeTo::create(1.f, 100); }, kStart.with([](NodeState& s) { s.opacity = 255; }),
         kStart.with([](NodeState& s) { s.opacity = 178; }),  // 177.5
         kStart.with([](NodeState& s) { s.opacity = 100; })},
        {"TintTo", [] { return TintTo::create(1.f, 255, 0, 55); }, kStart,
         kStart.with([](NodeState& s) { s.color = Color3B(128, 50, 155); }),
         kStart.with([](NodeState& s) { s.color = Color3B(255, 0, 55); })},
        {"DelayTime", [] { return DelayTime::create(1.f); }, kStart, kStart, kStart},
        {"Sequence", [] { return Sequence::create(MoveBy::create(0.5f, Vec2(100, 0)), FadeOut::create(0.5f)); }, kStart,
         kStart.with([](NodeState& s) { s.position = Vec2(110, 20); }),
         kStart.with([](NodeState& s) { s.position = Vec2(110, 20), s.opacity = 0; })},
        {"Spawn", [] { return Spawn::create(MoveBy::create(1.f, Vec2(100, -50)), FadeOut::create(0.5f)); }, kStart,
         kStart.with([](NodeState& s) { s.position = Vec2(60, -5), s.opacity = 0; }),
         kStart.with([](NodeState& s) { s.position = Vec2(110, -30), s.opacity = 0; })},
        {"EaseIn", [] { return EaseIn::create(MoveBy::create(1.f, Vec2(100, 0)), 2.f); }, kStart,
         kStart.with([](NodeState& s) { s.position = Vec2(35, 20); }),  // 0.5^2 of the way
         kStart.with([](NodeState& s) { s.position = Vec2(110, 20); })},
    };
}

// The fixture is already a GoogleTest test class, so only the parameter interface is added.
// TestWithParam would bring in the test base a second time.
class TimedActionTest : public enginetest::EngineTimeTest, public ::testing::WithParamInterface<TimedCase> {};

// dt 0.25: the first step shows the start (t = 0), then each step adds a quarter; the fifth step ends
// the action with exact end values and the manager drops it.
TEST_P(TimedActionTest, FollowsItsTimelineAndEndsExactly) {
    const TimedCase& c = GetParam();
    Node* node = addNode();
    c.start.applyTo(node);
    // Our own reference keeps the action usable after the manager drops it, for isDone and for
    // clone.
    RefPtr<FiniteTimeAction> action = c.make();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->getDuration(), 1.f);
    node->runAction(action.get());

    stepFrame(0.25f);
    // The whole state is compared, so an action that also touched a property it has no business
    // with would fail here.
    EXPECT_EQ(NodeState::of(node), c.start) << "first step";
    stepFrames(2, 0.25f);
    EXPECT_EQ(NodeState::of(node), c.half) << "after 0.5 s";
    // The fourth step stands at 0.75 s, which must not count as finished yet.
    stepFrame(0.25f);
    EXPECT_FALSE(action->isDone());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stepFrame(0.25f);
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(NodeState::of(node), c.end) << "after 1 s";
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // A clone of the finished action has its parameters and none of its state.
    Node* other = addNode();
    c.start.applyTo(other);
    other->runAction(action->clone());
    // The clone needs its own first step at time zero: three steps bring it to 0.5 s. Had it
    // copied the elapsed time, it would already be at its end.
    stepFrames(3, 0.25f);
    EXPECT_EQ(NodeState::of(other), c.half) << "clone after 0.5 s";
    stepFrames(2, 0.25f);
    EXPECT_EQ(NodeState::of(other), c.end) << "clone after 1 s";
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
}

// The names become part of the test names, so they must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Actions, TimedActionTest, ::testing::ValuesIn(timedCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Has no start state, as these cases all begin at kStart.
struct EndCase {
    const char* name;
    std::function<FiniteTimeAction*()> make;
    NodeState end;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndAtSixtyHertzTest : public enginetest::EngineTimeTest, public ::testing::WithParamInterface<EndCase> {};

// Awkward values and a 60 Hz frame time: the sum of the frames never lands on the duration, yet the end
// values are exactly the requested ones.
TEST_P(EndAtSixtyHertzTest, EndValuesHaveNoDrift) {
    const EndCase& c = GetParam();
    Node* node = addNode();
    kStart.applyTo(node);
    RefPtr<FiniteTimeAction> action = c.make();
    node->runAction(action.get());
    const float dt = 1.f / 60.f;
    // One frame for the step at time zero, then as many as the duration needs: 0.3 s at 60 Hz is
    // about 18, so 19 in all. The float quotient may fall just beside a whole number and ceil may
    // then be one off, hence the tolerance of 1 below.
    const int expectedFrames = 1 + static_cast<int>(std::ceil(action->getDuration() / dt));
    int frames = 0;
    // The limit makes an action that never ends fail the test and not hang it.
    while (!action->isDone() && frames < 1000) {
        stepFrame(dt);
        ++frames;
    }
    EXPECT_NEAR(frames, expectedFrames, 1);
    EXPECT_EQ(NodeState::of(node), c.end);
}

// Expected sums such as 10.f + 0.1f and 30.f + 33.3f are written as sums, so they carry the same
// float rounding as one addition of the full distance to the start. An action that added up a
// small share each frame could miss them by its last bits.
INSTANTIATE_TEST_SUITE_P(
    Actions, EndAtSixtyHertzTest,
    ::testing::Values(
        EndCase{"MoveTo", [] { return MoveTo::create(0.3f, Vec2(0.3f, -0.7f)); },
                kStart.with([](NodeState& s) { s.position = Vec2(0.3f, -0.7f); })},
        EndCase{"MoveBy", [] { return MoveBy::create(0.3f, Vec2(0.1f, 0.7f)); },
                kStart.with([](NodeState& s) { s.position = Vec2(10.f + 0.1f, 20.f + 0.7f); })},
        EndCase{"BouncedMoveTo", [] { return EaseBounceOut::create(MoveTo::create(0.9f, Vec2(-1280.f * 3, 0))); },
                kStart.with([](NodeState& s) { s.position = Vec2(-3840.f, 0.f); })},
        // From 1, 1 + (0.1 - 1) * 1 is not 0.1 in float.
        EndCase{"ScaleTo", [] { return ScaleTo::create(0.3f, 0.1f, 7.3f); },
                kStart.with([](NodeState& s) { s.scaleX = 0.1f, s.scaleY = 7.3f; })},
        EndCase{"RotateBy", [] { return RotateBy::create(0.7f, 33.3f); },
                kStart.with([](NodeState& s) { s.rotation = 30.f + 33.3f; })},
        EndCase{"FadeOut", [] { return FadeOut::create(0.1f); }, kStart.with([](NodeState& s) { s.opacity = 0; })},
        EndCase{"FadeTo", [] { return FadeTo::create(0.3f, 77); }, kStart.with([](NodeState& s) { s.opacity = 77; })},
        EndCase{"TintTo", [] { return TintTo::create(0.3f, Color3B(1, 2, 3)); },
                kStart.with([](NodeState& s) { s.color = Color3B(1, 2, 3); })}),
    [](const auto& test) { return std::string(test.param.name); });

using MoveTest = enginetest::EngineTimeTest;

TEST_F(MoveTest, TwoMovesAtOnceAddUp) {
    Node* node = addNode();
    node->setPosition(10, 20);
    node->runAction(MoveBy::create(1.f, Vec2(100, 0)));
    node->runAction(MoveBy::create(0.5f, Vec2(0, 40)));
    // At t = 0.5 s the first move is halfway, 50 to the right, and the shorter one has done its
    // full 40 up: (10 + 50, 20 + 40) = (60, 60).
    stepFrames(3, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(60, 60));
    stepFrames(2, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(110, 60));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Both moves share one position. If MoveTo wrote its own path as absolute positions, it would wipe
// out the y that MoveBy adds.
TEST_F(MoveTest, MoveToKeepsWhatAnotherMoveAdds) {
    Node* node = addNode();
    node->runAction(MoveTo::create(1.f, Vec2(100, 0)));
    node->runAction(MoveBy::create(1.f, Vec2(0, 50)));
    stepFrames(5, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
}

TEST_F(MoveTest, KeepsPositionChangesMadeByTheGameMeanwhile) {
    Node* node = addNode();
    node->setPosition(10, 20);
    node->runAction(MoveBy::create(1.f, Vec2(100, 0)));
    stepFrames(3, 0.25f);
    ASSERT_EQ(node->getPosition(), Vec2(60, 20));
    // The move has 50 of its 100 still to go and must add them to the new position: (60 + 50, 5) =
    // (110, 5). Going back to the remembered path would restore y to 20.
    node->setPosition(60, 5);
    stepFrames(2, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(110, 5));
}

TEST_F(MoveTest, ZeroDurationCompletesOnTheFirstStep) {
    Node* node = addNode();
    RefPtr<MoveTo> move = MoveTo::create(0.f, Vec2(5, 6));
    node->runAction(move.get());
    // Both the frame time and the duration are 0, so a plain elapsed / duration would be 0 / 0.
    // The action has to end at its target all the same.
    stepFrame(0.f);
    EXPECT_TRUE(move->isDone());
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(MoveTest, NegativeOrNaNFrameTimesDoNotTurnTimeBack) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1.f, Vec2(100, 0)));
    stepFrames(3, 0.25f);
    // Neither frame may count: the move stands at 0.5 s before and after them. Had the -0.25 been
    // added, the two steps at the end would only reach 75, and a NaN would stay in the elapsed
    // time for good.
    stepFrame(-0.25f);
    stepFrame(std::nanf(""));
    EXPECT_EQ(node->getPosition(), Vec2(50, 0));
    stepFrames(2, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
}

TEST_F(MoveTest, NegativeDurationCountsAsZero) {
    RefPtr<MoveBy> move = MoveBy::create(-2.f, Vec2(1, 1));
    EXPECT_EQ(move->getDuration(), 0.f);
}

}  // namespace
