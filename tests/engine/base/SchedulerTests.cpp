/*
 * Drives the engine in fixed 0.25 s frames and checks on which frame scheduled callbacks, per-node
 * updates and actions run. Each test schedules work on nodes, steps frames, then compares call
 * counts, logged names or frame numbers with exact values. Callbacks are told apart by a string
 * key per node, while updates are ordered by priority. 0.25 has an exact binary form, so the
 * summed times carry no rounding error and a call can be pinned to one frame.
 */
#include "engine/base/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/IntervalActions.h"
#include "support/EngineTime.h"

using namespace engine;
using enginetest::stepFrame;
using enginetest::stepFrames;

namespace {

// Logs its per-frame updates under its name.
class UpdatingNode : public Node {
public:
    // The node comes back autoreleased, so a caller that needs it beyond the current frame has to
    // add it to a parent or hold a RefPtr. The log is only borrowed and has to outlive the node's
    // updates.
    static UpdatingNode* create(std::vector<std::string>* log, std::string name) {
        auto* node = new UpdatingNode(log, std::move(name));
        node->autorelease();
        return node;
    }
    // The name is logged before the hook runs, so an update that unschedules its own node still
    // leaves its entry.
    void update(float dt) override {
        _log->push_back(_name);
        if (onUpdate) onUpdate(dt);
    }
    std::function<void(float)> onUpdate;

private:
    UpdatingNode(std::vector<std::string>* log, std::string name) : _log(log), _name(std::move(name)) {}
    std::vector<std::string>* _log;
    std::string _name;
};

using SchedulerTest = enginetest::EngineTimeTest;

TEST_F(SchedulerTest, ScheduleOnceWithoutDelayRunsOnTheNextFrame) {
    Node* node = addNode();
    int calls = 0;
    node->scheduleOnce([&](float) { ++calls; }, 0.f, "once");
    EXPECT_EQ(calls, 0);
    stepFrame(0.25f);
    EXPECT_EQ(calls, 1);
    // The key is free again once the single call has run.
    EXPECT_FALSE(node->isScheduled("once"));
    stepFrames(3, 0.25f);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, ScheduleOnceFromACallbackRunsOnTheFollowingFrame) {
    Node* node = addNode();
    int inner = 0;
    // Frame 1 runs "outer", which schedules "inner"; even with zero delay the new call is not run
    // in the frame that is under way, so it comes on frame 2.
    node->scheduleOnce([&](float) { node->scheduleOnce([&](float) { ++inner; }, 0.f, "inner"); }, 0.f, "outer");
    stepFrame(0.25f);
    EXPECT_EQ(inner, 0);
    stepFrame(0.25f);
    EXPECT_EQ(inner, 1);
    stepFrames(2, 0.25f);
    EXPECT_EQ(inner, 1);
}

// The first frame starts the count; the call comes on the frame where the delay is reached.
TEST_F(SchedulerTest, ScheduleOnceWithDelayRunsOnceWhenTheDelayIsOver) {
    Node* node = addNode();
    int calls = 0;
    node->scheduleOnce([&](float) { ++calls; }, 0.5f, "later");
    // The elapsed time is 0 after frame 1 and 0.25 after frame 2, still short of 0.5; frame 3
    // reaches it.
    stepFrames(2, 0.25f);
    EXPECT_EQ(calls, 0);
    stepFrame(0.25f);
    EXPECT_EQ(calls, 1);
    stepFrames(4, 0.25f);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, RepeatedCallRunsRepeatPlusOneTimesAtItsInterval) {
    Node* node = addNode();
    std::vector<int> frames;
    int frame = 0;
    // A repeat of 2 means three calls. Frame 1 starts the count at 0, so the 0.5 s interval is
    // reached on frame 3 and then two frames later each time: 3, 5, 7.
    node->schedule([&](float) { frames.push_back(frame); }, 0.5f, 2, 0.f, "tick");
    // The loop counter is the variable the callback captures, so each call records the frame being
    // stepped.
    for (frame = 1; frame <= 10; ++frame) stepFrame(0.25f);
    EXPECT_EQ(frames, (std::vector<int>{3, 5, 7}));
    EXPECT_FALSE(node->isScheduled("tick"));
}

TEST_F(SchedulerTest, CallbackUnschedulesItself) {
    Node* node = addNode();
    int calls = 0;
    node->schedule(
        [&](float) {
            // Removes the entry while its own callback is still running; frames 4 to 6 then bring
            // no more calls.
            if (++calls == 3) node->unschedule("self");
        },
        0.f, "self");
    stepFrames(6, 0.25f);
    EXPECT_EQ(calls, 3);
}

TEST_F(SchedulerTest, CallbackUnschedulesALaterOneOfTheSameFrame) {
    Node* first = addNode();
    Node* second = addNode();
    int secondCalls = 0;
    // This one is scheduled first and so runs first, which lets it remove "victim" before its turn
    // on frame 1. It keeps running on frames 2 and 3, where it unschedules a key that is already
    // gone.
    first->schedule([&](float) { second->unschedule("victim"); }, 0.f, "killer");
    second->schedule([&](float) { ++secondCalls; }, 0.f, "victim");
    stepFrames(3, 0.25f);
    EXPECT_EQ(secondCalls, 0);
}

TEST_F(SchedulerTest, UpdateUnschedulesItselfAndOthers) {
    std::vector<std::string> log;
    auto* a = UpdatingNode::create(&log, "a");
    auto* b = UpdatingNode::create(&log, "b");
    scene()->addChild(a);
    scene()->addChild(b);
    a->scheduleUpdate();
    b->scheduleUpdate();
    // Update a runs ahead of b and removes both in mid-frame. Only "a" is logged, since b is
    // dropped before its turn in that same frame.
    a->onUpdate = [&](float) {
        a->unscheduleUpdate();
        b->unscheduleUpdate();
    };
    stepFrames(3, 0.25f);
    EXPECT_EQ(log, std::vector<std::string>{"a"});
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenOrderOfScheduling) {
    std::vector<std::string> log;
    auto* late = UpdatingNode::create(&log, "late");
    auto* first = UpdatingNode::create(&log, "first");
    auto* second = UpdatingNode::create(&log, "second");
    auto* added = UpdatingNode::create(&log, "added");
    for (Node* n :
         {static_cast<Node*>(late), static_cast<Node*>(first), static_cast<Node*>(second), static_cast<Node*>(added)})
        scene()->addChild(n);
    // The lowest priority runs first. The node with 5 is scheduled before the others, so
    // scheduling order alone would put it first; the two nodes with -1 tie and keep their
    // scheduling order.
    late->scheduleUpdateWithPriority(5);
    first->scheduleUpdateWithPriority(-1);
    second->scheduleUpdateWithPriority(-1);
    // Scheduled from inside an update: runs from the next frame, in its priority's place.
    first->onUpdate = [&](float) {
        // The hook runs on every frame, so the check keeps it from scheduling the node a second
        // time.
        if (!added->getScheduler()->isUpdateScheduled(added)) added->scheduleUpdateWithPriority(0);
    };
    stepFrame(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "late"}));
    log.clear();
    stepFrame(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "added", "late"}));
}

TEST_F(SchedulerTest, PausedTimeDoesNotCount) {
    Node* node = addNode();
    std::vector<int> frames;
    int frame = 0;
    node->schedule([&](float) { frames.push_back(frame); }, 0.5f, "tick");
    for (frame = 1; frame <= 3; ++frame) stepFrame(0.25f);  // runs on frame 3
    node->pause();
    // Carries on from frame 4, so frames 4 to 9 pass while the node is paused.
    for (; frame <= 9; ++frame) stepFrame(0.25f);
    node->resume();
    // The count was at 0 after the call on frame 3. Frame 10 brings it to 0.25 and frame 11 to
    // 0.5; had the pause counted, the call would have come on frame 10.
    for (; frame <= 13; ++frame) stepFrame(0.25f);  // 0.5 s of unpaused time: frames 11 and 13
    EXPECT_EQ(frames, (std::vector<int>{3, 11, 13}));
}

TEST_F(SchedulerTest, PauseAndResumeCoverUpdatesAndActions) {
    std::vector<std::string> log;
    auto* node = UpdatingNode::create(&log, "n");
    scene()->addChild(node);
    node->setPosition(0, 0);
    node->scheduleUpdate();
    node->runAction(MoveBy::create(1.f, Vec2(100, 0)));
    // The action's first frame only starts it, so after three frames it stands at 0.5 of its 1 s
    // and x is 50. The update has no such starting frame and has run three times.
    stepFrames(3, 0.25f);
    node->pause();
    stepFrames(3, 0.25f);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(node->getPositionX(), 50.f);
    node->resume();
    stepFrames(2, 0.25f);
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(node->getPositionX(), 100.f);
}

TEST_F(SchedulerTest, CallsOfANodeThatIsNotRunningWaitForOnEnter) {
    std::vector<std::string> log;
    // Without a parent nothing else owns the node, so the RefPtr keeps it alive through the frames
    // stepped before it is added.
    RefPtr<UpdatingNode> node = UpdatingNode::create(&log, "n");
    int calls = 0;
    node->scheduleOnce([&](float) { ++calls; }, 0.f, "once");
    node->scheduleUpdate();
    stepFrames(3, 0.25f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.empty());
    // Entering the running scene releases the waiting calls; both run on the very next frame.
    scene()->addChild(node.get());
    stepFrame(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(SchedulerTest, CleanupStopsEveryCall) {
    Node* node = addNode();
    // Removal gives up the parent's reference, so this one keeps the node alive until it is added
    // again.
    RefPtr<Node> keep = node;
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0.f, "tick");
    stepFrame(0.25f);
    // Removal also drops the scheduled call. Adding the node back does not revive it, and the
    // count stays at 1.
    node->removeFromParent();
    scene()->addChild(node);
    stepFrames(3, 0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(node->isScheduled("tick"));
}

TEST_F(SchedulerTest, SchedulingAKeyAgainReplacesIt) {
    Node* node = addNode();
    int oldCalls = 0, newCalls = 0;
    node->schedule([&](float) { ++oldCalls; }, 0.f, "job");
    // The second call under the same key takes the first one's place before any frame has run, so
    // the old callback is never called.
    node->schedule([&](float) { ++newCalls; }, 0.f, "job");
    stepFrames(2, 0.25f);
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 2);
}

// Actions run as the scheduler's first update, so the time scale speeds them up too.
TEST_F(SchedulerTest, TimeScaleAppliesToActionsAndCalls) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // The scheduler belongs to the Director and is shared with other tests, so the destructor puts
    // the scale back however this test ends.
    struct Restore {
        Scheduler* s;
        ~Restore() { s->setTimeScale(1.f); }
    } restore{scheduler};
    scheduler->setTimeScale(2.f);
    Node* node = addNode();
    node->setPosition(0, 0);
    int calls = 0;
    node->runAction(MoveBy::create(1.f, Vec2(100, 0)));
    node->scheduleOnce([&](float) { ++calls; }, 1.f, "once");
    // At scale 2 each frame counts as 0.5 s. Frame 1 starts both the action and the delay, frame 2
    // brings them to 0.5 and frame 3 to 1.0, where both finish.
    stepFrames(3, 0.25f);
    EXPECT_EQ(node->getPositionX(), 100.f);
    EXPECT_EQ(calls, 1);
}

}  // namespace
