// The figure that wanders behind the menus, and the cosmetics screens. The title screen with the figure
// and its trails, and the same frame with the figure's layer hidden (what the figure costs to draw);
// the figure's own per-frame work (moving, turning, dropping trail stamps) after a minute of wandering,
// when its trails are at their longest; the cosmetics categories and the items of each category.
// CPU time of the visit and batching alone and of the whole frame with GL (llvmpipe here: GL time is
// software rendering on the CPU); counters: draw calls and vertices, commands queued, trail stamps.
//   build/release/bench/bench_menu_background --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Figures (release build, 15-core machine shared with other builds at a load of about 20-35, llvmpipe,
// medians of 5):
//                                        visit + batch      whole frame with GL
//   title screen with the figure         3.6 us, 55 cmds    0.66 ms CPU, 16 draw calls
//   title screen, figure hidden          0.9 us, 20 cmds    0.70 ms CPU, 13 draw calls
//   cosmetics categories                 2.8 us, 59 cmds    0.73 ms CPU, 20 draw calls
//   skins (first page, 8 cards)          6.3 us, 93 cmds    0.72 ms CPU, 16 draw calls (31 before)
//   trails (5 cards)                     4.5 us, 72 cmds    0.75 ms CPU, 16 draw calls (21 before)
//   particle textures (4 cards)          3.4 us, 73 cmds    0.73 ms CPU, 16 draw calls (20 before)
//   one frame's updates of the title screen after a minute (20 trails, 507 stamps): 2.1 us CPU
// (wall time of a frame is llvmpipe's software rendering, 4-38 ms here and noisy.) The figure costs
// three draw calls (its trail stamps, which all share one texture, its colour layer and its body) and
// about 35 queued commands for its stamps. The item cards draw in the grid's own render queue by kind
// (all paper, all sheet frames, all pictures, all texts in one batch each): the screen packs every
// picture of its category into one shared texture when it opens (engine ImageAtlas), so the pictures
// of a page cost one draw call however many cards it shows. Before that every picture was a texture of
// its own and a page of eight skins cost 31 draw calls, over the 25 aimed at for a menu frame.

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/PlayerTrail.h"
#include "menu/MainMenu.h"
#include "menu/MenuBackgroundAnimation.h"

namespace {

constexpr float FRAME = 1.f / 60.f;

void runFor(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5f); ++i) engine::Director::getInstance()->mainLoop();
}

enum Screen {
    TITLE = 0,            // the title screen, the figure wandering for 3 s
    TITLE_NO_FIGURE = 1,  // the same frame, the figure's layer hidden
    CATEGORIES = 2,       // the cosmetics categories
    SKINS = 3,            // the first page of the skins
    TRAILS = 4,           // the trails
    PARTICLES = 5,        // the particle textures
};

const char* screenName(int screen) {
    static const char* const names[] = {"title screen with the figure",
                                        "title screen, figure hidden",
                                        "cosmetics categories",
                                        "skins",
                                        "trails",
                                        "particle textures"};
    return screen >= 0 && screen <= PARTICLES ? names[screen] : "?";
}

int stamps(const MenuBackgroundAnimation* animation) {
    int count = 0;
    for (const engine::Node* child : animation->getChildren())
        if (const auto* trail = dynamic_cast<const PlayerTrail*>(child))
            count += static_cast<int>(trail->getChildrenCount());
    return count;
}

// A menu scene on `screen`, colours settled; the menu in `menuOut`.
engine::Scene* menuOn(int screen, MainMenu*& menuOut) {
    engine::Scene* scene = engine::Scene::create();
    MainMenu* menu = MainMenu::create(MenuServices{});
    scene->addChild(menu);
    engine::Director::getInstance()->replaceScene(scene);
    runFor(3.f);
    if (screen >= CATEGORIES) menu->showShop();
    if (screen == SKINS) menu->showShopScroll(ProductCategory::PLAYER);
    if (screen == TRAILS) menu->showShopScroll(ProductCategory::TRAIL);
    if (screen == PARTICLES) menu->showShopScroll(ProductCategory::PARTICLE);
    runFor(1.5f);
    if (screen == TITLE_NO_FIGURE) menu->getBackgroundAnimation()->setVisible(false);
    menuOut = menu;
    return scene;
}

void screens(benchmark::State& state, bool withGL) {
    const int screen = static_cast<int>(state.range(0));
    state.SetLabel(screenName(screen));
    MainMenu* menu = nullptr;
    engine::Scene* scene = menuOn(screen, menu);
    state.counters["stamps"] = stamps(menu->getBackgroundAnimation());
    timeScene(state, scene, withGL);
}

void BM_MenuBackgroundVisitAndBatch(benchmark::State& state) { screens(state, false); }
void BM_MenuBackgroundFrameWithGL(benchmark::State& state) { screens(state, true); }

// One frame's updates of the title screen (the figure's moves and trail stamps, the fading of old
// stamps, the menu's own tints), after a minute of wandering: twenty trails listed and fading.
void BM_MenuBackgroundUpdate(benchmark::State& state) {
    MainMenu* menu = nullptr;
    engine::Scene* scene = menuOn(TITLE, menu);
    scene->retain();
    runFor(60.f);
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    for (auto _ : state) {
        scheduler->update(FRAME);
        engine::AutoreleasePool::current().clear();
    }
    MenuBackgroundAnimation* animation = menu->getBackgroundAnimation();
    state.counters["trails"] = static_cast<double>(animation->getTrails().size());
    state.counters["stamps"] = stamps(animation);
    scene->release();
}

void screenArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("screen");
    for (int s = TITLE; s <= PARTICLES; ++s) b->Arg(s);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_MenuBackgroundVisitAndBatch)->Apply(screenArgs);
BENCHMARK(BM_MenuBackgroundFrameWithGL)->Apply(screenArgs);
BENCHMARK(BM_MenuBackgroundUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runGameBenchmarksHeadless(argc, argv, [] {
        engine::Director* director = directorOnVirtualClock(FRAME);
        director->runWithScene(engine::Scene::create());
        director->mainLoop();
    });
}
