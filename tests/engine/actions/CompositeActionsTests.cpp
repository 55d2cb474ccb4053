// Sequence, Spawn and RepeatForever: order, instant sub-actions, frames that span several sub-actions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/EaseActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "support/EngineTime.h"

using namespace engine;
using enginetest::stepFrame;
using enginetest::stepFrames;

namespace {

using SequenceTest = enginetest::EngineTimeTest;

// Records, at each call, a label and the node's position at that moment.
struct Journal {
    std::vector<std::string> entries;
    // The call-back keeps plain pointers to this journal and to the node, so both must stay in
    // place for as long as the action can run.
    CallFunc* note(const std::string& label, const Node* node) {
        return CallFunc::create([this, label, node] {
            Vec2 p = node->getPosition();
            // The casts cut off the fraction: 99.9 would be noted as 99, so an entry of "100"
            // shows that the move had really arrived before the call.
            entries.push_back(label + "@" + std::to_string(static_cast<int>(p.x)) + "," +
                              std::to_string(static_cast<int>(p.y)));
        });
    }
};

TEST_F(SequenceTest, DurationIsTheSumOfItsParts) {
    RefPtr<Sequence> sequence = Sequence::create(DelayTime::create(0.5f), MoveBy::create(1.f, Vec2(1, 0)),
                                                 CallFunc::create([] {}), FadeOut::create(0.25f));
    ASSERT_TRUE(sequence);
    // 0.5 + 1 + 0 + 0.25: the call adds nothing. These values are exact in binary, so the sum can
    // be compared for equality.
    EXPECT_EQ(sequence->getDuration(), 1.75f);
    RefPtr<Sequence> pair = Sequence::createWithTwoActions(DelayTime::create(0.5f), DelayTime::create(2.f));
    EXPECT_EQ(pair->getDuration(), 2.5f);
}

TEST_F(SequenceTest, InstantActionsRunWhenTheirTurnComes) {
    Node* node = addNode();
    node->setPosition(0, 0);
    Journal journal;
    RefPtr<Sequence> sequence =
        Sequence::create(journal.note("start", node), MoveTo::create(1.f, Vec2(100, 0)), journal.note("middle", node),
                         MoveBy::create(1.f, Vec2(0, 100)), journal.note("end", node));
    node->runAction(sequence.get());

    stepFrame(0.25f);  // t = 0: the leading call runs at once
    EXPECT_EQ(journal.entries, std::vector<std::string>{"start@0,0"});
    stepFrames(4, 0.25f);  // exactly at 1 s the first move ends and the middle call runs
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"start@0,0", "middle@100,0"}));
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    // These frames end at 1.75 s, just short of the total of 2 s; the next one lands on it and
    // runs the closing call together with the end of the second move.
    stepFrames(3, 0.25f);
    EXPECT_FALSE(sequence->isDone());
    stepFrame(0.25f);
    EXPECT_TRUE(sequence->isDone());
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"start@0,0", "middle@100,0", "end@100,100"}));
    stepFrames(4, 0.25f);
    EXPECT_EQ(journal.entries.size(), 3u) << "each call runs once";
}

// One long frame covers the whole sequence: every sub-action still runs, in order, and every move
// reaches its end before the next part starts.
TEST_F(SequenceTest, OneFrameSpanningEverySubActionSkipsNone) {
    Node* node = addNode();
    node->setPosition(0, 0);
    Journal journal;
    RefPtr<Sequence> sequence = Sequence::create(
        MoveTo::create(1.f, Vec2(100, 0)), journal.note("a", node), DelayTime::create(0.5f), journal.note("b", node),
        journal.note("c", node), MoveBy::create(0.5f, Vec2(0, 100)),
        Sequence::create(journal.note("nested", node), FadeOut::create(0.5f)), journal.note("d", node));
    node->runAction(sequence.get());
    // Uses up the step at t = 0. Without it the 10 s frame would itself be the first step and
    // nothing would move. The whole sequence lasts 2.5 s, so the second frame passes every
    // boundary at once.
    stepFrame(0.f);
    stepFrame(10.f);
    EXPECT_TRUE(sequence->isDone());
    EXPECT_EQ(journal.entries,
              (std::vector<std::string>{"a@100,0", "b@100,0", "c@100,0", "nested@100,100", "d@100,100"}));
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
    EXPECT_EQ(node->getOpacity(), 0);
}

// A frame that ends in the middle of a later part still completes the earlier ones.
TEST_F(SequenceTest, FrameEndingInsideALaterPartCompletesTheEarlierOnes) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(100, 0)), MoveBy::create(1.f, Vec2(0, 100))));
    stepFrame(0.f);
    // The frame covers the first 0.5 s part and half of the 1 s part: x is at its end, 100, and y
    // at 100 * 0.5 = 50.
    stepFrame(1.f);  // 0.5 s into the second move
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
}

TEST_F(SequenceTest, OfInstantActionsOnlyRunsEverythingOnTheFirstStep) {
    Node* node = addNode();
    int calls = 0;
    RefPtr<Sequence> sequence = Sequence::create(Hide::create(), CallFunc::create([&] { ++calls; }));
    node->runAction(sequence.get());
    // The total duration is zero, so the step at t = 0 is also the last one, and the frame's
    // length plays no part.
    stepFrame(0.25f);
    EXPECT_TRUE(sequence->isDone());
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(calls, 1);
}

TEST_F(SequenceTest, RejectsEmptyListsAndNullActions) {
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    // Stands for a sub-action whose creation failed. The null passes on to the result of the
    // composite's create(), so the failure shows there and not later, while stepping.
    MoveBy* failed = nullptr;
    EXPECT_EQ(Sequence::create(DelayTime::create(1.f), failed), nullptr);
    EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(DelayTime::create(1.f), nullptr), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
}

TEST_F(SequenceTest, CloneRunsTheSameStepsOnAnotherNode) {
    Node* first = addNode();
    Node* second = addNode();
    int calls = 0;
    RefPtr<Sequence> sequence = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), CallFunc::create([&] { ++calls; }),
                                                 RotateBy::create(0.5f, 45.f));
    first->runAction(sequence.get());
    stepFrames(5, 0.25f);
    // The clone is taken after the original has ended, and still starts from the beginning. Its
    // call-back captures the same counter by reference, so `calls` reaches 2 over both runs.
    second->runAction(sequence->clone());
    stepFrames(5, 0.25f);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(second->getPosition(), Vec2(10, 0));
    EXPECT_EQ(second->getRotation(), 45.f);
}

// Under bounce-out the progress falls back after the first touch-down (to 0.75, then 0.9375, ...). With the
// split at 0.9 it crosses back into the first part: the second part returns to its start, the first one
// is current again, and the sequence still ends exactly.
TEST_F(SequenceTest, FollowsProgressThatGoesBack) {
    Node* node = addNode();
    node->setPosition(0, 0);
    RefPtr<EaseBounceOut> bounced =
        EaseBounceOut::create(Sequence::create(MoveBy::create(0.9f, Vec2(100, 0)), MoveBy::create(0.1f, Vec2(0, 100))));
    node->runAction(bounced.get());
    // A power of two, so adding it up in `elapsed` gives no rounding error and 64 steps make
    // exactly 1 s.
    const float dt = 1.f / 64.f;
    // The step at t = 0, which is why it is not added to `elapsed`.
    stepFrame(dt);
    float elapsed = 0.f;
    int framesInSecondPart = 0, framesBackInFirstPart = 0;
    while (!bounced->isDone()) {
        stepFrame(dt);
        elapsed += dt;
        float p = easing::bounceOut(std::min(elapsed, 1.f));
        // The parts share the progress 0.9 to 0.1. At p = 0.75 the node is at (83.3, 0), inside
        // the first move; at p = 0.95 the first move is complete and the second half done, (100,
        // 50). When p falls below 0.9 again, y must therefore return to 0.
        Vec2 expected = p < 0.9f ? Vec2(100.f * p / 0.9f, 0.f) : Vec2(100.f, 100.f * (p - 0.9f) / 0.1f);
        if (p >= 0.9f) ++framesInSecondPart;
        // Counts only frames after the second part has been entered, so that the check after the
        // loop shows the way back was really exercised.
        if (p < 0.9f && framesInSecondPart > 0) ++framesBackInFirstPart;
        EXPECT_NEAR(node->getPositionX(), expected.x, 1e-2f) << "at " << elapsed;
        EXPECT_NEAR(node->getPositionY(), expected.y, 1e-2f) << "at " << elapsed;
    }
    EXPECT_GT(framesBackInFirstPart, 0) << "the curve should have crossed back";
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
}

using SpawnTest = enginetest::EngineTimeTest;

TEST_F(SpawnTest, RunsItsPartsTogetherForTheLongestDuration) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->setOpacity(255);
    int calls = 0;
    RefPtr<Spawn> spawn = Spawn::create(MoveBy::create(1.f, Vec2(100, 0)), FadeOut::create(0.5f),
                                        CallFunc::create([&] { ++calls; }), ScaleTo::create(0.f, 2.f));
    // The longest part decides: the maximum of 1, 0.5, 0 and 0, not their sum.
    EXPECT_EQ(spawn->getDuration(), 1.f);
    node->runAction(spawn.get());
    // Parts without duration are complete at t = 0: the call has run and the scale is already 2.
    stepFrame(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getScale(), 2.f);
    stepFrame(0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(25, 0));
    // Each part keeps its own pace: at 0.25 s the move is a quarter done, but the 0.5 s fade is
    // half done, 255 * 0.5 = 127.5, rounded to 128.
    EXPECT_EQ(node->getOpacity(), 128);
    stepFrame(0.25f);
    EXPECT_EQ(node->getOpacity(), 0);
    // A finished part is left alone: the game may change what it drove.
    node->setOpacity(77);
    stepFrames(2, 0.25f);
    EXPECT_TRUE(spawn->isDone());
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    EXPECT_EQ(node->getOpacity(), 77);
    EXPECT_EQ(calls, 1);
}

TEST_F(SpawnTest, OneLongFrameEndsEveryPart) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->runAction(Spawn::createWithTwoActions(MoveTo::create(0.3f, Vec2(7, 7)), TintTo::create(0.9f, 1, 2, 3)));
    stepFrame(0.f);
    // Longer than both parts, 0.3 s and 0.9 s, so the shorter one must reach its end value as
    // exactly as the longer one.
    stepFrame(5.f);
    EXPECT_EQ(node->getPosition(), Vec2(7, 7));
    EXPECT_EQ(node->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

using RepeatForeverTest = enginetest::EngineTimeTest;

TEST_F(RepeatForeverTest, KeepsTurningRoundAfterRound) {
    Node* node = addNode();
    node->setRotation(0);
    RefPtr<RepeatForever> spin = RepeatForever::create(RotateBy::create(1.f, 90.f));
    node->runAction(spin.get());
    stepFrame(0.25f);
    stepFrames(10, 0.25f);  // 2.5 rounds
    // 2.5 rounds of 90 degrees. Each round turns on from where the last one ended, and the angle
    // is not wrapped at 360, hence the 900 after 10 s below.
    EXPECT_EQ(node->getRotation(), 225.f);
    EXPECT_FALSE(spin->isDone());
    stepFrames(30, 0.25f);
    EXPECT_EQ(node->getRotation(), 900.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

// Frames of 0.4 s against rounds of 1 s: the leftover of each round starts the next one.
TEST_F(RepeatForeverTest, CarriesTheOvershootIntoTheNextRound) {
    Node* node = addNode();
    node->setRotation(0);
    node->runAction(RepeatForever::create(RotateBy::create(1.f, 90.f)));
    stepFrame(0.4f);
    // The third of these frames is at 1.2 s: it ends the first round and puts the second one at
    // 0.2 s. If the leftover were dropped, that round would start at 0 and five frames would reach
    // only 90 + 72 = 162 degrees. The tolerance is there because 0.4 is not exact in binary.
    stepFrames(5, 0.4f);  // 2 s
    EXPECT_NEAR(node->getRotation(), 180.f, 1e-3f);
    stepFrames(5, 0.4f);  // 4 s
    EXPECT_NEAR(node->getRotation(), 360.f, 1e-3f);
}

// A frame longer than several rounds runs every round's call.
TEST_F(RepeatForeverTest, LongFrameRunsEveryRound) {
    Node* node = addNode();
    int calls = 0;
    node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }))));
    stepFrame(0.f);
    // Rounds end at 0.5 s and 1 s, which makes two calls, and 0.2 s is carried over. The next 1.2
    // s reach 2.4 s and pass 1.5 s and 2 s; the last 0.1 s completes the fifth round at 2.5 s.
    stepFrame(1.2f);
    EXPECT_EQ(calls, 2);
    stepFrame(1.2f);  // 2.4 s in all
    EXPECT_EQ(calls, 4);
    stepFrame(0.1f);  // 2.5 s
    EXPECT_EQ(calls, 5);
}

TEST_F(RepeatForeverTest, ZeroDurationActionRunsOncePerFrame) {
    Node* node = addNode();
    int calls = 0;
    node->runAction(RepeatForever::create(Sequence::create(CallFunc::create([&] { ++calls; }))));
    // A round of no length uses up no time, so repeating until the frame's 10 s were spent would
    // never end. One round a frame is run instead, the first frame included: four frames, four
    // calls.
    stepFrames(4, 10.f);
    EXPECT_EQ(calls, 4);
}

TEST_F(RepeatForeverTest, CloneRepeatsTheSameAction) {
    Node* node = addNode();
    node->setRotation(0);
    RefPtr<RepeatForever> spin = RepeatForever::create(RotateBy::create(1.f, 10.f));
    node->runAction(spin->clone());
    stepFrame(0.5f);
    // After the step at t = 0 these frames make 3 s, three rounds of 10 degrees. Only the clone is
    // run, so it must have brought the inner rotation with it.
    stepFrames(6, 0.5f);
    EXPECT_EQ(node->getRotation(), 30.f);
}

}  // namespace
