#pragma once
// A running scene for level runs: the engine clock is virtual and advances with every frame (the
// camera's turn history reads it), and the caches a level fills (textures, font atlases, the shared
// background) are warmed up once before objects are counted, so that every test still has to free
// everything it made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "game/Game.h"
#include "game/GameHost.h"
#include "game/GameLayer.h"
#include "support/EngineTime.h"
#include "support/TestSupport.h"

namespace gametest {

inline constexpr float FRAME = 1.f / 60.f;

// A level file of tests/game/fixtures.
inline std::string fixtureLevel(const std::string& name) {
    return std::string(INKSTRIDE_SOURCE_DIR) + "/tests/game/fixtures/" + name;
}

// The shipped configuration with every `from` replaced by its `to` (each must occur), installed as the
// game's configuration while the returned override lives.
inline std::unique_ptr<GameConfiguration::Override> configure(
    const std::vector<std::pair<std::string, std::string>>& changes) {
    std::ifstream in(std::string(INKSTRIDE_ASSETS) + "/" + GameConfiguration::FILE_NAME, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] : changes) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    auto override = std::make_unique<GameConfiguration::Override>(GameConfiguration::fromText(text, "test.xml"));
    EXPECT_TRUE(override->get()->isLoaded()) << override->get()->getLoadError();
    return override;
}

// A host that remembers what the layer told it.
class RecordingHost : public GameHost {
public:
    bool ghostChosen = false;
    int finishAnimationsStarted = 0;
    int buttonRecolours = 0;
    int uploads = 0;
    int bestUploads = 0;  // of them, runs that beat the stored best
    std::vector<RunResult> results;
    std::vector<LevelBuildProgress> progress;
    std::vector<std::string> refusal;
    bool stopBuild = false;  // answer the first progress report with "stop"

    bool hasGhost() const override { return ghostChosen; }
    void levelFinishAnimationStarted() override { ++finishAnimationsStarted; }
    void changeButtonColor() override { ++buttonRecolours; }
    engine::Node* createResultPopUp(const RunResult& result) override {
        results.push_back(result);
        return engine::Node::create();
    }
    void updateRecord(const std::string&, const std::string&, const std::string&, float, const std::string&,
                      bool best) override {
        ++uploads;
        if (best) ++bestUploads;
    }
    bool levelBuildProgress(const LevelBuildProgress& report) override {
        progress.push_back(report);
        return !stopBuild;
    }
    void levelRefused(const std::vector<std::string>& reasons) override { refusal = reasons; }
};

// Level runs in the director's running scene (touches and keys reach only that scene): every test
// gets a fresh node in it, removed at the end, when every engine object the test made must be gone.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::Clock::useVirtualClock(true);
        engine::setMessageBoxesHeadless(true);
        engine::clearShownMessageBoxes();
        warmUp();
        warmUpMore();
        engine::UserDefault::destroyInstance();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        engine::UserDefault::setDataDirectory(
            engine::test::makeTempDir(std::string("game-") + info->test_suite_name() + "-" + info->name()));
        engine::seedRandom(8);  // the game's generator and the particles' seeds
        engine::AutoreleasePool::current().clear();
        _liveBefore = engine::Ref::liveObjects();
        _root = engine::Node::create();
        _root->retain();
        engine::Director::getInstance()->getRunningScene()->addChild(_root);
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

    // Where a test puts what it makes: a node of the running scene.
    engine::Node* scene() const { return _root; }

    // A run of the fixture level `file`, stored as catalogue level (world, stage, level), in the
    // scene and unpaused (as the host does when the player starts).
    GameLayer* startRun(const std::string& file, int stage = 0, int level = 0) {
        GameLayer* layer = GameLayer::create(0, stage, level, &host, fixtureLevel(file));
        if (!layer) return nullptr;
        scene()->addChild(layer);
        layer->setPaused(false);
        return layer;
    }

    // One frame as the director runs it: the clock, then the scheduler and the actions.
    void frame(float dt = FRAME) {
        engine::Clock::advance(dt);
        enginetest::stepFrame(dt);
    }
    void frames(int count, float dt = FRAME) {
        for (int i = 0; i < count; ++i) frame(dt);
    }
    // Frames until `done` holds (at most `limit`); the number run, or -1.
    template <typename Predicate>
    int framesUntil(Predicate done, int limit = 2000, float dt = FRAME) {
        for (int i = 1; i <= limit; ++i) {
            frame(dt);
            if (done()) return i;
        }
        return -1;
    }

    static engine::EventDispatcher* input() { return engine::Director::getInstance()->getEventDispatcher(); }
    // A tap as a finger gives it (down and up at the same point).
    static void tap(const engine::Vec2& point, int id = 7) {
        input()->touchBegan(id, point);
        input()->touchEnded(id, point);
    }

    // Fixtures whose screens fill more caches warm them up here (once per program: keep a flag).
    virtual void warmUpMore() {}

    RecordingHost host;

private:
    // Once per program: the running scene, and every cache a level run fills.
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
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir("game-warm-up"));
        GameConfiguration::get();
        loadTextureSafe(ERROR_TEXTURE_PATH);
        loadTextureSafe(GameLayer::DEVELOPMENT_BUTTON_TEXTURE);  // only layers with the development interface
        RecordingHost host;
        GameLayer* layer = GameLayer::create(0, 0, 0, &host, fixtureLevel("corridor_finish.svg"));
        ASSERT_NE(layer, nullptr);
        stage->addChild(layer);
        layer->setGhost(Record("0", "warm-up", "", "", "", "1", R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false}]})"));
        layer->playerCrashed();
        layer->levelFinished();
        layer->finishedGame(0.f);
        layer->removeFromParent();
        // The game scene: the in-game sheet (loaded at start-up in the game), its flash and pause button.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "UserInterface/ingame.plist", getCompressedTexturePath("UserInterface/ingame"));
        Game* game = Game::create(0, 0, 0, nullptr, fixtureLevel("corridor_finish.svg"));
        ASSERT_NE(game, nullptr);
        stage->addChild(game);
        game->loadLevel(0.f);
        game->removeFromParent();
        engine::AutoreleasePool::current().clear();
        engine::UserDefault::destroyInstance();
    }

    engine::Node* _root = nullptr;
    int64_t _liveBefore = 0;
};

}  // namespace gametest
