// The menus as a player sees them: the title screen, the stage selection and a level selection (the
// stage of eight levels, two pages), each held still after its colours have settled; CPU time of the
// visit and batching alone and of the whole frame with GL (llvmpipe here: GL time is software
// rendering on the CPU); counters: draw calls and vertices of the frame, commands queued. And the
// time from asking for a menu to its first drawn frame: a fresh menu scene built, entered and drawn,
// with the menu sheet still cached (as after the splash) and freed first (as a level leaves it).
//   build/release/bench/bench_menus
//
// Figures (release build, 15-core machine shared with other builds, llvmpipe, medians of 5):
//                                              visit + batch      whole frame with GL
//   title screen                               1.7 us, 20 cmds    0.84 ms CPU, 13 draw calls
//   stage selection                            1.9 us, 26 cmds    0.73 ms CPU, 13 draw calls
//   level selection, fresh store (5 locks)     2.5 us, 32 cmds    0.83 ms CPU, 13 draw calls
//   level selection, every level finished      4.5 us, 59 cmds    0.80 ms CPU, 12 draw calls
//   menu to first frame, sheet cached          1.7 ms CPU (25 ms wall: llvmpipe)
//   menu to first frame, sheet freed first     6.3 ms CPU (31 ms wall), reading the sheet again
// (wall time of a frame is llvmpipe's software rendering, 11-28 ms here and noisy.) The cards of a
// grid draw in a render queue of their own, ordered by what they are drawn from: before that the
// level selection took 28 draw calls with one finished level and five locks (four or five per card),
// now every card together costs one batch per texture. The rest: the background's paper and dots, the
// three corner strips (paper and sheet each), the page label.
// Process start to the first frame of the title screen: start-up to the first splash frame is 0.3 s
// here (0.31-0.42 s for `build/release/inkstride --headless --frames 1`: configuration, GL, sheets), the splash
// lasts 4.0 s by design (3.5 s of logo, 0.5 s of fade; the menu is built at its end, 1.7 ms CPU as
// above), so 4.3-4.4 s in all; with the development interface the menu is the first scene: 0.3-0.4 s.

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include "app/AssetLoading.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "menu/MainMenu.h"

namespace {

constexpr float FRAME = 1.f / 60.f;

void runFor(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5f); ++i) engine::Director::getInstance()->mainLoop();
}

// A menu scene on screen `which` (0 title, 1 stage selection, 2 level selection of a fresh store, 3 the
// same with every level finished: names, times and stars), colours settled.
engine::Scene* menuOn(int which) {
    GameConfiguration* configuration = GameConfiguration::get();
    for (int level = 0; level < 8; ++level) {
        configuration->setLevelUnlocked(0, 4, level, which == 3 || level == 0);
        configuration->setLevelTime(0, 4, level, which == 3 ? 10.f + static_cast<float>(level) * 1.37f : 0.f);
        configuration->setLevelStars(0, 4, level, which == 3 ? level % 4 : 0);
    }
    engine::Scene* scene = engine::Scene::create();
    MainMenu* menu = MainMenu::create(MenuServices{});
    scene->addChild(menu);
    if (which == 1) menu->showStageScroll(2);
    if (which >= 2) menu->showLevelScroll(1, 4);
    engine::Director::getInstance()->replaceScene(scene);
    runFor(2.5f);
    return scene;
}

void screens(benchmark::State& state, bool withGL) {
    timeScene(state, menuOn(static_cast<int>(state.range(0))), withGL);
}

void BM_MenuVisitAndBatch(benchmark::State& state) { screens(state, false); }
void BM_MenuFrameWithGL(benchmark::State& state) { screens(state, true); }

// A fresh menu scene, entered and drawn once (the director replaces the scene at the start of a frame).
void BM_MenuToFirstFrame(benchmark::State& state) {
    const bool freeSheet = state.range(0) != 0;
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();
    for (auto _ : state) {
        if (freeSheet) {
            state.PauseTiming();
            engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
            director->getTextureCache()->removeTextureForKey(getCompressedTexturePath(MainMenu::MENU_SHEET));
            state.ResumeTiming();
        }
        director->replaceScene(MainMenu::scene(MenuServices{}));
        director->mainLoop();
        renderer->finish();
    }
    state.counters["draw_calls"] = renderer->getDrawnBatches();
}

void states(benchmark::internal::Benchmark* b) {
    b->ArgName("screen");
    for (int s = 0; s <= 3; ++s) b->Arg(s);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_MenuVisitAndBatch)->Apply(states);
BENCHMARK(BM_MenuFrameWithGL)->Apply(states);
BENCHMARK(BM_MenuToFirstFrame)->ArgName("sheet_freed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runGameBenchmarksHeadless(argc, argv, [] {
        engine::Director* director = directorOnVirtualClock(FRAME);
        director->runWithScene(engine::Scene::create());
        director->mainLoop();
    });
}
