// The screens of the running scene hear that the application goes to the background.

#include <gtest/gtest.h>

#include "app/BackgroundPause.h"
#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace {

// A screen that pauses in the background; the first one told takes its sibling out of the scene.
class PausingLayer : public engine::Layer, public BackgroundPause {
public:
    static PausingLayer* create() { return engine::createAutoreleased<PausingLayer>(); }
    void applicationDidEnterBackground() override {
        ++told;
        if (removeOnPause) removeOnPause->removeFromParent();
    }
    int told = 0;
    engine::Node* removeOnPause = nullptr;
};

TEST(Background, EveryScreenOfTheRunningSceneIsToldEvenWhenOneRemovesAnother) {
    engine::Scene* scene = engine::Scene::create();
    PausingLayer* first = PausingLayer::create();
    engine::Layer* plain = engine::Layer::create();
    PausingLayer* last = PausingLayer::create();
    last->retain();
    scene->addChild(first);
    scene->addChild(plain);
    scene->addChild(last);
    first->removeOnPause = last;
    notifyEnterBackground(scene);
    EXPECT_EQ(first->told, 1);
    EXPECT_EQ(last->told, 1) << "taken out while the others were told, but it was there when it began";
    EXPECT_EQ(last->getParent(), nullptr);
    last->release();
    notifyEnterBackground(nullptr);
}

}  // namespace
