#pragma once
// Drives the engine's time the way the frame loop does, without a window or GL: the scheduler (which
// runs the action manager as its first per-frame update), then the frame's autorelease pool.
// Tests of scheduled calls and actions build on it.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/actions/ActionManager.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace enginetest {

inline void stepFrame(float dt) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scheduler* scheduler = director->getScheduler();
    engine::ActionManager* actions = director->getActionManager();
    const bool managerScheduled = scheduler->isUpdateScheduled(actions);
    scheduler->update(dt);
    if (!managerScheduled) actions->update(dt);
    // As at the end of a real frame: what nobody retained is gone now.
    engine::AutoreleasePool::current().clear();
}

inline void stepFrames(int count, float dt) {
    for (int i = 0; i < count; ++i) stepFrame(dt);
}

// A running scene (entered by hand, so no GL view is needed) for the nodes under test. At the end
// every engine object the test made must be gone: actions release what they hold, removed nodes die.
class EngineTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance();
        engine::AutoreleasePool::current().clear();
        _liveBefore = engine::Ref::liveObjects();
        _scene = engine::Scene::create();
        _scene->retain();
        _scene->onEnter();
        _scene->onEnterTransitionDidFinish();
    }

    void TearDown() override {
        _scene->onExitTransitionDidStart();
        _scene->onExit();
        _scene->cleanup();
        _scene->release();
        _scene = nullptr;
        engine::AutoreleasePool::current().clear();
        EXPECT_EQ(engine::Ref::liveObjects(), _liveBefore) << "engine objects outlived the test";
    }

    engine::Scene* scene() const { return _scene; }

    // A new node in the running scene (owned by the scene).
    engine::Node* addNode() {
        engine::Node* node = engine::Node::create();
        _scene->addChild(node);
        return node;
    }

private:
    engine::Scene* _scene = nullptr;
    int64_t _liveBefore = 0;
};

}  // namespace enginetest
