#pragma once
// The menus in the director's running scene (touches reach only that scene), from a fresh store for
// every test. The caches the menus fill (sheet, paper, glyph atlases, the shared background) are
// warmed up once per program; after that every engine object a test makes must be gone at its end.
// Levels are not started: the menu's scene factory only writes down what it was asked for.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "menu/Credits.h"
#include "menu/LevelScroll.h"
#include "menu/MainMenu.h"
#include "menu/MenuBar.h"
#include "menu/Options.h"
#include "menu/StageScroll.h"
#include "support/EngineTime.h"
#include "support/TestSupport.h"

namespace menutest {

inline constexpr float FRAME = 1.f / 60.f;

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::Clock::useVirtualClock(true);
        engine::setMessageBoxesHeadless(true);
        engine::clearShownMessageBoxes();
        warmUp();
        engine::UserDefault::destroyInstance();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        engine::UserDefault::setDataDirectory(
            engine::test::makeTempDir(std::string("menu-") + info->test_suite_name() + "-" + info->name()));
        engine::seedRandom(8);
        engine::AutoreleasePool::current().clear();
        _liveBefore = engine::Ref::liveObjects();
        _root = engine::Node::create();
        _root->retain();
        engine::Director::getInstance()->getRunningScene()->addChild(_root);
        services.createLevelScene = [this](int stage, int level) {
            startedLevels.emplace_back(stage, level);
            return static_cast<engine::Scene*>(nullptr);
        };
    }

    void TearDown() override {
        input()->cancelAllTouches();
        _root->removeFromParent();
        _root->release();
        engine::AutoreleasePool::current().clear();
        EXPECT_EQ(engine::Ref::liveObjects(), _liveBefore) << "engine objects outlived the test";
        engine::UserDefault::destroyInstance();
        engine::Clock::useVirtualClock(false);
    }

    engine::Node* root() const { return _root; }
    MainMenu* makeMenu() {
        MainMenu* menu = MainMenu::create(services);
        if (menu) _root->addChild(menu);
        return menu;
    }

    static void frame(float dt = FRAME) {
        engine::Clock::advance(dt);
        enginetest::stepFrame(dt);
    }
    static void frames(int count, float dt = FRAME) {
        for (int i = 0; i < count; ++i) frame(dt);
    }
    static void seconds(float s) { frames(static_cast<int>(s / FRAME + 0.5f)); }

    static engine::EventDispatcher* input() { return engine::Director::getInstance()->getEventDispatcher(); }
    static void tap(const engine::Vec2& point, int id = 7) {
        input()->touchBegan(id, point);
        input()->touchEnded(id, point);
    }
    // A tap at the middle of a node, wherever it is on screen.
    static void tapNode(const engine::Node* node, int id = 7) {
        const engine::Size size = node->getContentSize();
        tap(node->convertToWorldSpace(engine::Vec2(size.width / 2.f, size.height / 2.f)), id);
    }
    static void swipe(const engine::Vec2& from, float dx, int id = 8) {
        input()->touchBegan(id, from);
        input()->touchMoved(id, from + engine::Vec2(dx / 2.f, 0.f));
        input()->touchMoved(id, from + engine::Vec2(dx, 0.f));
        input()->touchEnded(id, from + engine::Vec2(dx, 0.f));
    }

    MenuServices services;
    std::vector<std::pair<int, int>> startedLevels;

private:
    // Once per program: a running scene, and every screen once so that its textures and glyphs are cached.
    static void warmUp() {
        static bool warm = false;
        if (warm) return;
        warm = true;
        engine::Director* director = engine::Director::getInstance();
        engine::Scene* stage = engine::Scene::create();
        director->runWithScene(stage);
        director->replaceScene(stage);
        director->mainLoop();
        ASSERT_EQ(director->getRunningScene(), stage);
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir("menu-warm-up"));
        GameConfiguration* configuration = GameConfiguration::get();
        loadTextureSafe(ERROR_TEXTURE_PATH);
        configuration->setLevelTime(0, 0, 0, 12.34f);
        configuration->setLevelStars(0, 0, 0, 2);
        MainMenu* menu = MainMenu::create(MenuServices{});
        ASSERT_NE(menu, nullptr);
        stage->addChild(menu);
        for (int s = 0; s < configuration->getStagesCount(); ++s) {
            menu->showStageScroll(s + 1);
            menu->showLevelScroll(1, s);
        }
        menu->showMainScreen();
        menu->addChild(Options::create(engine::Color3B::WHITE));
        menu->addChild(Credits::create(engine::Color3B::WHITE));
        enginetest::stepFrames(3, FRAME);
        menu->removeFromParent();
        engine::AutoreleasePool::current().clear();
        engine::UserDefault::destroyInstance();
    }

    engine::Node* _root = nullptr;
    int64_t _liveBefore = 0;
};

}  // namespace menutest
