// A level with its screens, as the game scene shows it: the start menu over the level, the pause menu
// with its records panel open, the result card over the level's overview, and for comparison the
// level running under the pause button alone. Each state is reached by playing level 1-1 (the level
// driver at the wheel for the result), then held still while frames are measured: CPU time of the
// visit and batching alone, and of the whole frame with GL (llvmpipe here: GL time is software
// rendering on the CPU); counters: draw calls and vertices of the frame, commands queued.
//   build/release/bench/bench_level_screens
//
// Figures (release build, 15-core machine shared with other builds, llvmpipe, medians of 5):
//                                                  visit + batch      whole frame with GL
//   level 1-1 running (pause button, clock, bar)   0.5 us, 10 cmds    0.44 ms CPU,  8 draw calls
//   start menu over the level                      0.9 us, 18 cmds    0.50 ms CPU, 13 draw calls
//   pause menu, records panel (no records)         1.3 us, 34 cmds    0.66 ms CPU, 22 draw calls
//   pause menu, records panel listing the own run  2.2 us, 41 cmds    0.75 ms CPU, 26 draw calls
//   result card over the level's overview          3.1 us, 97 cmds    0.58 ms CPU, 15 draw calls
// (wall time is llvmpipe's software rendering, 3-10 ms here and noisy; the level frame itself is
// unchanged: bench_level_frame still draws 1-1 in 10-11 and 5-8 in 10 draw calls.)
// A menu over the level costs 7 draw calls (the big buttons, and paper and sheet for each of the three
// tab strips); a closed side panel lies off the screen and is hidden, so it costs nothing. An open records
// panel adds its paper, the white border and backing, the sheet's frames and three text sizes; the
// list is clipped, and inside the clip its background, a row's border, paper and two text sizes and
// the refresh button draw on their own: one over the 25 aimed at when the own run is listed.

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "driver/LevelDriver.h"
#include "engine/base/Log.h"
#include "engine/platform/GLView.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "engine/ui/Button.h"
#include "game/Game.h"
#include "game/GameLayer.h"
#include "ingame/IngameMenu.h"
#include "ingame/IngameScreens.h"

namespace {

constexpr float FRAME = 1.f / 60.f;

// No menus to leave for: the benchmark never leaves the level.
class NoNavigation : public GameNavigation {
public:
    engine::Scene* createLevelSelectionScene(int, int, const engine::Color3B&) override { return nullptr; }
    engine::Scene* createMainMenuScene() override { return nullptr; }
    engine::Node* createMenuBar(const engine::Color3B&) override { return nullptr; }
};

// The screens' services outlive every scene made with them (a scene is only replaced, and so ends, when
// the next benchmark opens its own).
NoNavigation g_navigation;
OfflinePlay g_online;
IngameScreens g_screens{IngameServices{&g_navigation, &g_online}};

enum class State { RUNNING = 0, START_MENU = 1, PAUSE_RECORDS = 2, PAUSE_OWN_RECORD = 3, RESULT = 4 };

// Every state starts from nothing stored (a finish of an earlier benchmark would change what the
// records panel lists), except the one that lists the player's own run.
void freshStore(bool withOwnRecord) {
    engine::UserDefault::destroyInstance();
    std::filesystem::remove_all(benchmarkDataDirectory());
    engine::UserDefault::setDataDirectory(benchmarkDataDirectory().string());
    if (!withOwnRecord) return;
    GameConfiguration::get()->setLevelTime(0, 0, 0, 6.07f);
    GameConfiguration::get()->setGhost(0, 0, 0, R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false}]})");
}

// Level 1-1 in a game scene made the running scene, played to `state`.
class LevelWithScreens {
public:
    bool open(State state) {
        freshStore(state == State::PAUSE_OWN_RECORD);
        engine::Director* director = engine::Director::getInstance();
        _scene = Game::scene(0, 0, 0, &g_screens);
        if (!_scene) return false;
        director->replaceScene(_scene);
        director->mainLoop();
        _game = dynamic_cast<Game*>(_scene->getChildren().front());
        run(1.5f);  // loading, the start menu open
        if (state == State::START_MENU) return menu() != nullptr;
        _game->startGame();
        run(0.5f);
        if (state == State::RUNNING) {
            _game->getGameLayer()->setPaused(true);  // held still, drawn as it runs
            _game->getPauseButton()->setVisible(true);
            return _game->getMenu() == nullptr;
        }
        if (state == State::PAUSE_RECORDS || state == State::PAUSE_OWN_RECORD) {
            _game->pauseGame();
            run(0.5f);
            menu()->popUpRecord(nullptr, engine::Widget::TouchEventType::ENDED);
            run(0.5f);
            return menu()->isRecordsOpen();
        }
        // Driven to the finish, then the card drops in.
        LevelDriver driver;
        std::string problem;
        if (!driver.prepare(_game->getGameLayer(), *findDriverPreset("racing"), problem)) return false;
        for (int i = 0; i < 3000 && !_game->getGameLayer()->isLevelFinished(); ++i) {
            driver.control(FRAME);
            director->mainLoop();
        }
        driver.releaseAll();
        run(5.f);
        return _game->getGameLayer()->getResultPopUp() != nullptr;
    }
    engine::Scene* scene() const { return _scene; }

private:
    IngameMenu* menu() const {
        return _game->getMenu() ? dynamic_cast<IngameMenu*>(_game->getMenu()->getNode()) : nullptr;
    }
    static void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5f); ++i) engine::Director::getInstance()->mainLoop();
    }

    engine::Scene* _scene = nullptr;  // the running scene
    Game* _game = nullptr;
};

const char* stateName(State state) {
    switch (state) {
        case State::RUNNING:
            return "level running";
        case State::START_MENU:
            return "start menu over the level";
        case State::PAUSE_RECORDS:
            return "pause menu, records panel open (no records)";
        case State::PAUSE_OWN_RECORD:
            return "pause menu, records panel listing the own run";
        case State::RESULT:
            return "result card";
    }
    return "?";
}

void screens(benchmark::State& state, bool withGL) {
    const auto which = static_cast<State>(state.range(0));
    state.SetLabel(stateName(which));
    auto level = std::make_unique<LevelWithScreens>();
    if (!level->open(which)) {
        state.SkipWithError("the level did not reach the state");
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();
    engine::Scene* scene = level->scene();
    size_t commands = 0;
    for (auto _ : state) {
        // A unit of movement dirties every transform, as the scrolling camera and sliding panels do.
        scene->setPositionX(scene->getPositionX() == 0 ? 1.f : 0.f);
        if (withGL) {
            director->drawScene();
            renderer->finish();
        } else {
            renderer->pushVisitArea(engine::Rect(0, 0, 1280, 720));
            scene->visit(renderer, engine::Mat4::IDENTITY, 0);
            renderer->popVisitArea();
            commands = renderer->queuedCommandCount();
            renderer->clean();
        }
    }
    scene->setPositionX(0.f);
    if (withGL) {
        state.counters["draw_calls"] = renderer->getDrawnBatches();
        state.counters["vertices"] = renderer->getDrawnVertices();
    } else {
        state.counters["commands"] = static_cast<double>(commands);
    }
}

void BM_ScreensVisitAndBatch(benchmark::State& state) { screens(state, false); }
void BM_ScreensFrameWithGL(benchmark::State& state) { screens(state, true); }

void states(benchmark::internal::Benchmark* b) {
    b->ArgName("state");
    for (int s = 0; s <= 4; ++s) b->Arg(s);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ScreensVisitAndBatch)->Apply(states);
BENCHMARK(BM_ScreensFrameWithGL)->Apply(states);

}  // namespace

int main(int argc, char** argv) {
    return runGameBenchmarksHeadless(argc, argv, [] {
        engine::Director* director = directorOnVirtualClock(FRAME);
        // As at start-up: the in-game sheet stays loaded.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "UserInterface/ingame.plist", getCompressedTexturePath("UserInterface/ingame"));
        director->runWithScene(engine::Scene::create());
        director->mainLoop();
    });
}
