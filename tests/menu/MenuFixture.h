#pragma once
// A running scene for menu screens with a GL context: the menu sheet and the shipped configuration,
// a fresh store of its own per test, headless message boxes, and the check that every engine object a
// test made is gone at its end. The caches the menus fill are warmed up once per program.

#include <gtest/gtest.h>

#include <string>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "cosmetics/ShopContent.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "level/TexturedPolygon.h"
#include "support/EngineTime.h"
#include "support/TestSupport.h"

namespace menutest {

inline constexpr float FRAME = 1.f / 60.f;

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::setMessageBoxesHeadless(true);
        warmUp();
        engine::UserDefault::destroyInstance();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        engine::UserDefault::setDataDirectory(
            engine::test::makeTempDir(std::string("menu-") + info->test_suite_name() + "-" + info->name()));
        engine::clearShownMessageBoxes();
        engine::seedRandom(5);
        engine::AutoreleasePool::current().clear();
        _liveBefore = engine::Ref::liveObjects();
        _root = engine::Node::create();
        _root->retain();
        engine::Director::getInstance()->getRunningScene()->addChild(_root);
        visible = engine::Director::getInstance()->getVisibleSize();
    }

    void TearDown() override {
        input()->cancelAllTouches();
        _root->removeFromParent();
        _root->release();
        // Fade-outs and one-shot calls still pending hold nothing once their nodes are gone.
        enginetest::stepFrame(FRAME);
        engine::AutoreleasePool::current().clear();
        EXPECT_EQ(engine::Ref::liveObjects(), _liveBefore) << "engine objects outlived the test";
        engine::UserDefault::destroyInstance();
    }

    engine::Node* root() const { return _root; }
    static engine::EventDispatcher* input() { return engine::Director::getInstance()->getEventDispatcher(); }
    static void tap(const engine::Vec2& point, int id = 3) {
        input()->touchBegan(id, point);
        input()->touchEnded(id, point);
    }
    static void frames(int count) { enginetest::stepFrames(count, FRAME); }
    // Where a node's origin is on the screen.
    static engine::Vec2 onScreen(const engine::Node* node, const engine::Vec2& local = engine::Vec2::ZERO) {
        return node->convertToWorldSpace(local);
    }

    engine::Size visible;

private:
    static void warmUp() {
        static bool warm = false;
        if (warm) return;
        warm = true;
        engine::Director* director = engine::Director::getInstance();
        engine::Scene* scene = engine::Scene::create();
        director->runWithScene(scene);
        director->replaceScene(scene);
        director->mainLoop();
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir("menu-warm-up"));
        LanguageManager::getInstance();
        loadTextureSafe(ERROR_TEXTURE_PATH);
        // Every cosmetic's textures (the figure, the trails, the cards) and the defaults.
        for (ProductCategory category : {ProductCategory::PLAYER, ProductCategory::TRAIL, ProductCategory::PARTICLE}) {
            for (const auto& item : ShopContent::get()->getProducts(category)) {
                for (const std::string& key : ShopContent::textureKeys(category)) loadTextureSafe(item.at(key));
            }
        }
        GameConfiguration* configuration = GameConfiguration::get();
        for (const std::string& path :
             {configuration->getDefaultPlayerTexture(), configuration->getDefaultPlayerColorTexture(),
              configuration->getDefaultPlayerTrailTexture(), configuration->getDefaultPlayerParticleTexture()})
            loadTextureSafe(path);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "UserInterface/menu.plist", getCompressedTexturePath("UserInterface/menu"));
        createPaperBackground(engine::Rect(0.f, 0.f, 10.f, 10.f), false, engine::Vec2::ZERO, engine::Size(10.f, 10.f));
        engine::AutoreleasePool::current().clear();
        engine::UserDefault::destroyInstance();
    }

    engine::Node* _root = nullptr;
    int64_t _liveBefore = 0;
};

}  // namespace menutest
