#pragma once
// A running scene on the shared headless GL context for the game's nodes: textures load from the
// shipped assets, the key-value store is fresh, frames are stepped and drawn by hand. At the end every
// engine object the test made must be gone.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "support/EngineTime.h"
#include "support/TestSupport.h"

namespace gametest {

class SceneFixture : public ::testing::Test {
protected:
    static constexpr float DESIGN_WIDTH = 1280.f;
    static constexpr float DESIGN_HEIGHT = 720.f;

    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::setMessageBoxesHeadless(true);
        engine::clearShownMessageBoxes();
        engine::UserDefault::destroyInstance();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        engine::UserDefault::setDataDirectory(
            engine::test::makeTempDir(std::string("game-") + info->test_suite_name() + "-" + info->name()));
        GameConfiguration::get();
        // Textures stay in the cache between tests: load them before counting objects.
        for (const char* path : preloadedTextures) loadTextureSafe(path);
        engine::seedRandom(8);  // the game's generator and the particles' seeds
        engine::AutoreleasePool::current().clear();
        _liveBefore = engine::Ref::liveObjects();
        _scene = engine::Scene::create();
        _scene->retain();
        _scene->onEnter();
        _scene->onEnterTransitionDidFinish();
    }

    void TearDown() override {
        if (_scene) {
            _scene->onExitTransitionDidStart();
            _scene->onExit();
            _scene->cleanup();
            _scene->release();
        }
        engine::AutoreleasePool::current().clear();
        EXPECT_EQ(engine::Ref::liveObjects(), _liveBefore) << "engine objects outlived the test";
        engine::UserDefault::destroyInstance();
    }

    engine::Scene* scene() const { return _scene; }

    // Runs the scheduler and the actions, then drains the frame's autorelease pool.
    void step(float dt) { enginetest::stepFrame(dt); }
    void steps(int count, float dt) { enginetest::stepFrames(count, dt); }

    // Visits the scene as the frame does (the design area is the screen) and returns the number of
    // commands it queued; nothing is drawn.
    size_t visit() {
        engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
        renderer->clean();
        renderer->pushVisitArea(engine::Rect(0.f, 0.f, DESIGN_WIDTH, DESIGN_HEIGHT));
        _scene->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->popVisitArea();
        const size_t queued = renderer->queuedCommandCount();
        renderer->clean();
        return queued;
    }

    static constexpr const char* preloadedTextures[] = {
        ERROR_TEXTURE_PATH,           "Textures/Player/Trails/default.png", "Textures/Player/Trail/trail.png",
        "Textures/Player/player.png", "Textures/Player/playercolor.png",    "Textures/Player/Boosts/boostparticle.png"};

private:
    engine::Scene* _scene = nullptr;
    int64_t _liveBefore = 0;
};

}  // namespace gametest
