// How actions live with their node: paused off stage and by pause(), stopped from inside a step,
// started while stepping.

#include "engine/actions/ActionManager.h"

#include <gtest/gtest.h>

#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "support/EngineTime.h"

using namespace engine;
using enginetest::stepFrame;
using enginetest::stepFrames;

namespace {

using ActionManagerTest = enginetest::EngineTimeTest;

// An action's first step is at t = 0 whatever the frame's length, so three frames of 0.25 s bring
// it to 0.5 s and x = 50. The four paused frames add nothing to its elapsed time: the first frame
// after resume() is at 0.75 s, neither a jump ahead nor a new start.
TEST_F(ActionManagerTest, PausedNodeResumesWhereItLeftOff) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1.f, Vec2(100, 0)));
    stepFrames(3, 0.25f);
    ASSERT_EQ(node->getPositionX(), 50.f);
    node->pause();
    stepFrames(4, 0.25f);
    EXPECT_EQ(node->getPositionX(), 50.f);
    node->resume();
    stepFrame(0.25f);
    EXPECT_EQ(node->getPositionX(), 75.f);
    stepFrame(0.25f);
    EXPECT_EQ(node->getPositionX(), 100.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, ActionRunOnAPausedNodeWaitsForResume) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->pause();
    node->runAction(MoveBy::create(0.5f, Vec2(100, 0)));
    // Five frames would be more than enough to finish the move if it were running. After resume()
    // it needs three: t = 0, 0.25 s and 0.5 s.
    stepFrames(5, 0.25f);
    EXPECT_EQ(node->getPositionX(), 0.f);
    node->resume();
    stepFrames(3, 0.25f);
    EXPECT_EQ(node->getPositionX(), 100.f);
}

// Node::runAction on a node outside a running scene: nothing moves until the node enters, then the
// action starts from its first step.
TEST_F(ActionManagerTest, ActionOnANodeThatIsNotRunningStartsWhenItEnters) {
    RefPtr<Node> node = Node::create();
    node->setPosition(0, 0);
    // The test holds its own reference because it asks the action isDone() after the last step,
    // when the manager may have let go of it.
    RefPtr<MoveBy> move = MoveBy::create(0.5f, Vec2(100, 0));
    node->runAction(move.get());
    stepFrames(10, 0.25f);
    EXPECT_EQ(node->getPositionX(), 0.f);
    EXPECT_FALSE(move->isDone());
    // A waiting action is already counted as running, though it has not made a step.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    scene()->addChild(node.get());
    stepFrame(0.25f);
    EXPECT_EQ(node->getPositionX(), 0.f) << "first step: t = 0";
    stepFrame(0.25f);
    EXPECT_EQ(node->getPositionX(), 50.f);
    stepFrame(0.25f);
    EXPECT_TRUE(move->isDone());
    EXPECT_EQ(node->getPositionX(), 100.f);
}

TEST_F(ActionManagerTest, NodeLeavingTheSceneWithoutCleanupPausesItsActions) {
    Node* node = addNode();
    // Keeps the node alive while it has no parent; without it the removal could destroy the node
    // that is read and added again below.
    RefPtr<Node> keep = node;
    node->setRotation(0);
    node->runAction(RotateBy::create(1.f, 100.f));
    stepFrames(3, 0.25f);
    node->removeFromParentAndCleanup(false);
    stepFrames(4, 0.25f);
    EXPECT_EQ(node->getRotation(), 50.f);
    // The action continues from 0.5 s, without another step at t = 0: two frames take it to 0.75 s
    // and 1 s, the full 100 degrees.
    scene()->addChild(node);
    stepFrames(2, 0.25f);
    EXPECT_EQ(node->getRotation(), 100.f);
}

TEST_F(ActionManagerTest, StoppingMidwayLeavesTheNodeWhereItIs) {
    Node* node = addNode();
    node->setPosition(0, 0);
    Action* move = node->runAction(MoveBy::create(1.f, Vec2(100, 0)));
    stepFrames(2, 0.25f);
    // Two frames have brought the move to 0.25 s. Stopping neither completes it (x = 100) nor
    // undoes it (x = 0).
    node->stopAction(move);
    stepFrames(4, 0.25f);
    EXPECT_EQ(node->getPositionX(), 25.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// A call-back that stops other actions of its node while the manager steps: the stopped ones do not
// step again, in this frame or later.
TEST_F(ActionManagerTest, ActionsStoppedFromACallbackStopAtOnce) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->setOpacity(255);
    // Run first, so that within a frame it steps before the two actions it stops; the values
    // expected below depend on this order.
    node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([node] {
                                         node->stopActionByTag(7);
                                         node->stopActionByTag(8);
                                     })));
    Action* move = MoveBy::create(1.f, Vec2(100, 0));
    move->setTag(7);
    node->runAction(move);
    Action* fade = FadeOut::create(1.f);
    fade->setTag(8);
    node->runAction(fade);
    stepFrames(3, 0.25f);
    // Both come after the call in the list: their last step was at 0.25 s.
    EXPECT_EQ(node->getPositionX(), 25.f);
    // A quarter of the fade is done: 255 * 0.75 = 191.25, stored as 191.
    EXPECT_EQ(node->getOpacity(), 191);
    stepFrames(4, 0.25f);
    EXPECT_EQ(node->getPositionX(), 25.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, ActionRunFromACallbackStartsOnTheNextFrame) {
    Node* node = addNode();
    node->setPosition(0, 0);
    node->runAction(CallFunc::create([node] { node->runAction(MoveBy::create(0.25f, Vec2(100, 0))); }));
    stepFrame(0.25f);
    // The call has finished and gone, so the one action counted is the new move. It was added
    // during this frame and has not stepped yet.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->getPositionX(), 0.f);
    stepFrame(0.25f);  // its first step
    EXPECT_EQ(node->getPositionX(), 0.f);
    stepFrame(0.25f);
    EXPECT_EQ(node->getPositionX(), 100.f);
}

TEST_F(ActionManagerTest, StopAllActionsFromInsideASequence) {
    Node* node = addNode();
    node->setPosition(0, 0);
    int after = 0;
    node->runAction(RepeatForever::create(RotateBy::create(1.f, 90.f)));
    // The sequence stops itself from inside its own first step, together with the rotation, so it
    // has to survive its removal until that step returns. Eight frames reach 1.75 s, well past the
    // 1 s delay, so a sequence that had lived on would have raised `after`.
    node->runAction(Sequence::create(CallFunc::create([node] { node->stopAllActions(); }), DelayTime::create(1.f),
                                     CallFunc::create([&] { ++after; })));
    stepFrames(8, 0.25f);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, TaggedLookup) {
    Node* node = addNode();
    Action* delay = DelayTime::create(1.f);
    delay->setTag(3);
    node->runAction(delay);
    EXPECT_EQ(node->getActionByTag(3), delay);
    EXPECT_EQ(node->getActionByTag(4), nullptr);
    // The fifth frame is at 1 s and ends the delay; a finished action can no longer be found by
    // its tag.
    stepFrames(5, 0.25f);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
}

}  // namespace
