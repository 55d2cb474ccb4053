/*
 * Feeds touches and wheel turns straight into the event dispatcher and checks which listeners hear
 * them and in what order. Listeners are tied to nodes, so the scene graph decides who is asked
 * first: the node drawn last comes first. A listener's answer to the start of a touch decides
 * whether it hears the rest of that touch, and a swallowing listener that claims it also keeps it
 * from those behind. The scene has to be the running one before any event is sent, because nodes
 * outside it hear nothing.
 */
#include <gtest/gtest.h>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

struct Probe {
    std::vector<std::string>* log;
    std::string name;
    bool claim = true;
    EventListenerTouchOneByOne* listener = nullptr;
};

// A scene of nodes with touch listeners that write "name:phase:id" to one log.
class TouchScene : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->replaceScene(scene);
        Director::getInstance()->mainLoop();  // make it the running scene
        // A failed assertion here skips the test body, whose expectations mean nothing unless this
        // scene is running.
        ASSERT_EQ(Director::getInstance()->getRunningScene(), scene);
    }
    // Some tests leave a finger down, and the dispatcher is reached through the Director and
    // outlives the fixture, so leftover touches are cancelled here. The children go first, because
    // listeners in some tests capture locals of a test body that has already returned.
    void TearDown() override {
        scene->removeAllChildren();
        Director::getInstance()->getEventDispatcher()->cancelAllTouches();
    }
    // Adds a node whose listener logs each phase; claim is what it answers to the start of a
    // touch. The parent owns the node, so the returned pointer is only borrowed.
    Node* addProbe(Node* parent, const std::string& name, int z, bool claim, bool swallow) {
        Node* node = Node::create();
        parent->addChild(node, z);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The name and claim are copied into the callbacks because the parameters are gone by the
        // time a touch arrives; only the fixture is held by pointer.
        l->onTouchBegan = [this, name, claim](Touch* t) {
            log.push_back(name + ":began:" + std::to_string(t->getId()));
            return claim;
        };
        l->onTouchMoved = [this, name](Touch* t) { log.push_back(name + ":moved:" + std::to_string(t->getId())); };
        l->onTouchEnded = [this, name](Touch* t) { log.push_back(name + ":ended:" + std::to_string(t->getId())); };
        l->onTouchCancelled = [this, name](Touch* t) {
            log.push_back(name + ":cancelled:" + std::to_string(t->getId()));
        };
        events()->addEventListenerWithSceneGraphPriority(l, node);
        return node;
    }
    EventDispatcher* events() { return Director::getInstance()->getEventDispatcher(); }
    Scene* scene = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(TouchScene, FrontMostNodeIsAskedFirst) {
    addProbe(scene, "back", 0, false, false);
    addProbe(scene, "front", 5, false, false);
    // The child's z of 0 counts only among its parent's children: it is drawn right after the
    // parent at 1 and before "front" at 5. No probe claims the touch, so all four are asked.
    Node* parent = addProbe(scene, "parent", 1, false, false);
    addProbe(parent, "childOfParent", 0, false, false);
    events()->touchBegan(1, Vec2(10, 10));
    // Drawing order is back, parent, childOfParent, front: asked in reverse.
    EXPECT_EQ(log,
              (std::vector<std::string>{"front:began:1", "childOfParent:began:1", "parent:began:1", "back:began:1"}));
}

TEST_F(TouchScene, SwallowingClaimStopsTheTouchForListenersBehind) {
    // This probe would claim the touch too, so its absence from the log shows that it was never
    // asked.
    addProbe(scene, "back", 0, true, false);
    addProbe(scene, "front", 1, true, true);
    events()->touchBegan(1, Vec2(10, 10));
    events()->touchMoved(1, Vec2(12, 10));
    events()->touchEnded(1, Vec2(12, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"front:began:1", "front:moved:1", "front:ended:1"}));
}

TEST_F(TouchScene, ClaimWithoutSwallowSharesTheTouch) {
    addProbe(scene, "back", 0, true, false);
    // Both claim and neither swallows, so each phase goes to both, front one first.
    addProbe(scene, "front", 1, true, false);
    events()->touchBegan(1, Vec2(10, 10));
    events()->touchEnded(1, Vec2(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"front:began:1", "back:began:1", "front:ended:1", "back:ended:1"}));
}

TEST_F(TouchScene, OnlyClaimingListenersHearMovesAndEnds) {
    // Sits in front and is asked first, but its refusal leaves the touch open to the one behind
    // and shuts it out of the later phases.
    addProbe(scene, "declines", 1, false, false);
    addProbe(scene, "claims", 0, true, false);
    events()->touchBegan(1, Vec2(0, 0));
    events()->touchMoved(1, Vec2(1, 0));
    events()->touchCancelled(1, Vec2(1, 0));
    EXPECT_EQ(log,
              (std::vector<std::string>{"declines:began:1", "claims:began:1", "claims:moved:1", "claims:cancelled:1"}));
}

TEST_F(TouchScene, TwoFingersAreIndependent) {
    // The front listener swallows only what it claims: finger 2 goes to the back one.
    Node* front = Node::create();
    scene->addChild(front, 1);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this](Touch* t) {
        log.push_back("front:began:" + std::to_string(t->getId()));
        // The answer is given per touch: finger 1 at x 50 is claimed and swallowed, while finger 2
        // at x 600 is refused and passes on to "steer".
        return t->getLocation().x < 100;  // a button in the bottom-left corner
    };
    l->onTouchEnded = [this](Touch* t) { log.push_back("front:ended:" + std::to_string(t->getId())); };
    events()->addEventListenerWithSceneGraphPriority(l, front);
    addProbe(scene, "steer", 0, true, false);
    events()->touchBegan(1, Vec2(50, 50));    // holds the button
    events()->touchBegan(2, Vec2(600, 500));  // steers with another finger
    events()->touchMoved(2, Vec2(610, 500));
    // Finger 1 ends while finger 2 is still down; the end goes only to the listener that claimed
    // finger 1.
    events()->touchEnded(1, Vec2(50, 50));
    events()->touchEnded(2, Vec2(610, 500));
    EXPECT_EQ(log, (std::vector<std::string>{"front:began:1", "front:began:2", "steer:began:2", "steer:moved:2",
                                             "front:ended:1", "steer:ended:2"}));
}

TEST_F(TouchScene, NodesOutsideTheRunningSceneHearNothing) {
    Node* detached = Node::create();
    // No parent holds this node, so the test takes its own reference and gives it back at the end.
    detached->retain();
    auto* l = EventListenerTouchOneByOne::create();
    bool heard = false;
    // The assignment is also the return value, so the listener would claim the touch if it were
    // asked.
    l->onTouchBegan = [&](Touch*) { return heard = true; };
    events()->addEventListenerWithSceneGraphPriority(l, detached);
    events()->touchBegan(3, Vec2(0, 0));
    events()->touchEnded(3, Vec2(0, 0));
    EXPECT_FALSE(heard);
    detached->release();  // removes its listener
}

TEST_F(TouchScene, ListenerRemovedDuringDispatchIsSafe) {
    Node* a = addProbe(scene, "a", 1, true, false);
    Node* b = Node::create();
    scene->addChild(b, 0);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*) {
        log.push_back("b:began");
        return true;
    };
    events()->addEventListenerWithSceneGraphPriority(l, b);
    // a's listener removes b while the touch is being dispatched.
    auto* remover = EventListenerTouchOneByOne::create();
    // At z 9 the remover is asked before a at 1 and b at 0, so b leaves the scene while its
    // listener is still waiting for its turn. It declines the touch, which lets a claim it as
    // usual; b has to be skipped, or "b:began" would show up in the log.
    remover->onTouchBegan = [&](Touch*) {
        b->removeFromParent();
        return false;
    };
    Node* top = Node::create();
    scene->addChild(top, 9);
    events()->addEventListenerWithSceneGraphPriority(remover, top);
    events()->touchBegan(1, Vec2(0, 0));
    events()->touchEnded(1, Vec2(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"a:began:1", "a:ended:1"}));
    (void)a;
}

TEST_F(TouchScene, CancelAllEndsEveryActiveTouch) {
    addProbe(scene, "p", 0, true, false);
    events()->touchBegan(1, Vec2(0, 0));
    events()->touchBegan(2, Vec2(5, 0));
    EXPECT_EQ(events()->activeTouchCount(), 2u);
    // Each claimed touch is reported as cancelled to its listener, in the order the touches began,
    // and none stays active.
    events()->cancelAllTouches();
    EXPECT_EQ(events()->activeTouchCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"p:began:1", "p:began:2", "p:cancelled:1", "p:cancelled:2"}));
}

TEST_F(TouchScene, TheMouseWheelReachesTheMouseListenersOfTheRunningSceneOnly) {
    std::vector<std::string> heard;
    // Ties a wheel listener to a node and returns it so that the caller can still disable it. The
    // name is copied into the callback because the parameter does not outlast this call.
    auto listen = [&](Node* node, const std::string& name) {
        auto* l = EventListenerMouse::create();
        // The cast to int makes the entry read "-2"; a float would be written with decimals.
        l->onScroll = [&heard, name](float notches) { heard.push_back(name + ":" + std::to_string(int(notches))); };
        events()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    };
    Node* inScene = Node::create();
    scene->addChild(inScene);
    listen(inScene, "scene");
    Node* outside = Node::create();  // never added to the running scene
    outside->retain();
    listen(outside, "outside");
    // Shares its node with the "scene" listener, so only the disabled flag can explain its
    // silence.
    EventListenerMouse* disabled = listen(inScene, "disabled");
    disabled->setEnabled(false);
    events()->mouseScrolled(-2.f);
    events()->touchBegan(1, Vec2(10, 10));  // a touch is not a wheel
    events()->touchEnded(1, Vec2(10, 10));
    EXPECT_EQ(heard, (std::vector<std::string>{"scene:-2"}));
    outside->release();
}
