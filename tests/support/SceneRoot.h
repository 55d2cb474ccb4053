#pragma once
// A node of the running scene for one test's nodes (touches and updates reach only the running
// scene's nodes); it leaves the scene, with everything below it, when the test ends.

#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace testsupport {

class SceneRoot {
public:
    SceneRoot() {
        auto* director = engine::Director::getInstance();
        if (!director->getRunningScene()) director->runWithScene(engine::Scene::create());
        _node = engine::Node::create();
        _node->retain();
        director->getRunningScene()->addChild(_node);
    }
    ~SceneRoot() {
        _node->removeFromParent();
        _node->release();
        engine::AutoreleasePool::current().clear();
    }
    SceneRoot(const SceneRoot&) = delete;
    SceneRoot& operator=(const SceneRoot&) = delete;

    engine::Node* node() const { return _node; }

private:
    engine::Node* _node = nullptr;
};

}  // namespace testsupport
