/*
 * Checks actions that take no time: calling a function, showing, hiding and removing a node. Each
 * test starts actions on a node and steps frames by hand, relying on the rule that an action's
 * first step counts as time zero. The removal tests put nodes that count their own destruction in
 * the scene, so a reference left behind by the scene or by a running action shows up as a missing
 * count. The last test turns cleanup off and follows an action that is paused while its node has
 * no parent and goes on when it is added again.
 */
#include "engine/actions/InstantActions.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/actions/IntervalActions.h"
#include "support/EngineTime.h"

using namespace engine;
using enginetest::stepFrame;
using enginetest::stepFrames;

namespace {

// Counts its destructions, to see when a removed node really goes.
class CountedNode : public Node {
public:
    // The caller gets no ownership: autorelease leaves the first reference to the pool, and
    // addChild is what keeps the node afterwards.
    static CountedNode* create(int* destroyed) {
        auto* node = new CountedNode(destroyed);
        node->autorelease();
        return node;
    }
    ~CountedNode() override { ++*_destroyed; }

private:
    explicit CountedNode(int* destroyed) : _destroyed(destroyed) {}
    // Not owned. It points to a local of the test, so the node has to be destroyed before the test
    // body returns.
    int* _destroyed;
};

using InstantActionTest = enginetest::EngineTimeTest;

TEST_F(InstantActionTest, EachDoesItsThingOnTheFirstStepAndIsDone) {
    struct Case {
        const char* name;
        std::function<ActionInstant*(int* calls)> make;
        // For Show and Hide this is the opposite of visibleAfter, so an action that did nothing
        // would fail.
        bool visibleBefore;
        bool visibleAfter;
        int calls;
    };
    const Case cases[] = {
        {"CallFunc", [](int* calls) { return CallFunc::create([calls] { ++*calls; }); }, true, true, 1},
        {"Show", [](int*) { return Show::create(); }, false, true, 0},
        {"Hide", [](int*) { return Hide::create(); }, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        node->setVisible(c.visibleBefore);
        int calls = 0;
        // Held here because the manager drops the action after its first step, while isDone and
        // clone are still needed.
        RefPtr<ActionInstant> action = c.make(&calls);
        EXPECT_EQ(action->getDuration(), 0.f);
        node->runAction(action.get());
        EXPECT_EQ(calls, 0) << "nothing happens before the first step";
        stepFrame(0.25f);
        EXPECT_TRUE(action->isDone());
        EXPECT_EQ(node->isVisible(), c.visibleAfter);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        // More frames must not run the action again: the count stays at 1 for CallFunc.
        stepFrames(3, 0.25f);
        EXPECT_EQ(calls, c.calls);

        // The clone does the same again.
        node->setVisible(c.visibleBefore);
        // The cloned CallFunc holds the same pointer to calls, so its run raises the same counter
        // to 2.
        node->runAction(action->clone());
        stepFrame(0.25f);
        EXPECT_EQ(node->isVisible(), c.visibleAfter);
        EXPECT_EQ(calls, 2 * c.calls);
    }
}

TEST_F(InstantActionTest, CallFuncWithoutFunctionDoesNothing) {
    Node* node = addNode();
    node->runAction(CallFunc::create(nullptr));
    stepFrame(0.25f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

using RemoveSelfTest = enginetest::EngineTimeTest;

TEST_F(RemoveSelfTest, RemovesTheNodeAndStopsItsOtherActions) {
    int destroyed = 0;
    CountedNode* node = CountedNode::create(&destroyed);
    scene()->addChild(node);
    node->setRotation(0);
    node->runAction(RepeatForever::create(RotateBy::create(1.f, 90.f)));
    node->runAction(Sequence::create(DelayTime::create(0.5f), RemoveSelf::create()));
    // Runs after the removal in the same frame: must not touch a dead node.
    node->runAction(Sequence::create(DelayTime::create(0.5f), MoveBy::create(1.f, Vec2(10, 0))));
    // The steps show 0, 0.25 and 0.5 s. The delay ends on the third one and the removal follows in
    // that same frame, without waiting for another.
    stepFrames(3, 0.25f);
    EXPECT_EQ(destroyed, 1) << "only the scene and the manager held it";
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(RemoveSelfTest, ParentRemovalCleansUpChildren) {
    int destroyed = 0;
    CountedNode* parent = CountedNode::create(&destroyed);
    CountedNode* child = CountedNode::create(&destroyed);
    scene()->addChild(parent);
    parent->addChild(child);
    // Were the child's actions left running, the manager would keep the child alive.
    child->runAction(RepeatForever::create(RotateBy::create(1.f, 90.f)));
    parent->runAction(RemoveSelf::create());
    stepFrame(0.25f);
    // Both parent and child are gone after one step, so the removal also ended the endless
    // rotation on the child.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(RemoveSelfTest, SeveralNodesRemoveThemselvesInOneFrame) {
    int destroyed = 0;
    for (int i = 0; i < 5; ++i) {
        CountedNode* node = CountedNode::create(&destroyed);
        scene()->addChild(node);
        // Nodes 0, 2 and 4 fade for 0 s and are removed on the first step; nodes 1 and 3 fade for
        // 0.25 s and go on the second. That gives the counts 3 and then 5, with several removals
        // while the manager is going through its actions.
        node->runAction(Sequence::create(FadeOut::create(0.25f * static_cast<float>(i % 2)), RemoveSelf::create()));
    }
    stepFrame(0.25f);
    EXPECT_EQ(destroyed, 3);
    stepFrame(0.25f);
    EXPECT_EQ(destroyed, 5);
}

TEST_F(RemoveSelfTest, WithoutCleanupTheNodeKeepsItsActions) {
    Node* node = addNode();
    // The removal takes the parent's reference away, and the node is still used and added back
    // afterwards.
    RefPtr<Node> keep = node;
    node->setPosition(0, 0);
    // Started before the move on purpose: on the second frame the removal comes first and pauses
    // the move before its turn.
    node->runAction(Sequence::create(DelayTime::create(0.25f), RemoveSelf::create(false)));
    node->runAction(MoveBy::create(1.f, Vec2(100, 0)));
    stepFrames(2, 0.25f);  // the move had its first step only: the removal paused it in the same frame
    ASSERT_EQ(node->getParent(), nullptr);
    // The one left is the move; the sequence ended with the removal.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    float x = node->getPositionX();
    stepFrames(2, 0.25f);
    EXPECT_EQ(node->getPositionX(), x) << "off stage, its actions are paused";
    scene()->addChild(node);
    // The move goes on from t = 0, so these frames bring it to 0.75 s and it is still running. The
    // next one completes the second.
    stepFrames(3, 0.25f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stepFrame(0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

}  // namespace
