// One touch event through the event dispatcher in a running level (the game layer's steering listener,
// the boost bar and the rest of the level's listeners in the scene), as a finger held on the screen
// sends it: a move per frame. Measured: the move alone, right after a frame of the level (the trail has
// changed the scene graph, so the dispatcher makes its order again), and a move when nothing changed
// since the last one; counters: heap allocations per event. A began/ended pair is measured too (a
// began makes the touch object: one allocation).
//   build/release/bench/bench_touch_dispatch [--benchmark_filter=...]
// Instructions per event (callgrind, instructions of the measured function only):
//   bench/callgrind-cost build/release/bench/bench_touch_dispatch BM_TouchMoveAfterAFrame touchMoveMeasured
//
// Figures (release build, llvmpipe, callgrind instructions per event; allocations per event):
//                                  before                 after
//   move after a frame of 1-1      ~170 k, ~300 allocs    see docs/performance.md
//   move, graph unchanged          ~170 k, ~300 allocs    see docs/performance.md

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

#include "app/GameConfiguration.h"
#include "driver/DriverSession.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Every allocation of the program is counted. Not inlined: inlined into a caller, the compiler pairs
// the malloc and free inside with the caller's new and delete and warns of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr float FRAME = 1.f / 60.f;
constexpr int FINGER = 7;
std::unique_ptr<engine::GLView> g_view;

struct Level {
    DriverSession session;
    bool open() {
        std::string error;
        if (!session.open(0, 0, 0, "", error)) {
            std::fprintf(stderr, "level 1-1: %s\n", error.c_str());
            return false;
        }
        return true;
    }
};

engine::EventDispatcher* dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }

// Kept out of line so that callgrind can count it alone (--toggle-collect).
[[gnu::noinline]] void touchMoveMeasured(float y) { dispatcher()->touchMoved(FINGER, engine::Vec2(640, y)); }
[[gnu::noinline]] void touchPairMeasured(float y) {
    dispatcher()->touchBegan(FINGER + 1, engine::Vec2(900, y));
    dispatcher()->touchEnded(FINGER + 1, engine::Vec2(900, y));
}

void BM_TouchMoveAfterAFrame(benchmark::State& state) {
    Level level;
    if (!level.open()) return state.SkipWithError("no level");
    dispatcher()->touchBegan(FINGER, engine::Vec2(640, 500));
    long allocations = 0, events = 0;
    float y = 500;
    for (auto _ : state) {
        state.PauseTiming();
        level.session.runFrame(FRAME, nullptr);
        y = y > 600 ? 400 : y + 1;
        const long before = g_allocations.load();
        state.ResumeTiming();
        touchMoveMeasured(y);
        allocations += g_allocations.load() - before;
        ++events;
    }
    dispatcher()->touchEnded(FINGER, engine::Vec2(640, y));
    state.counters["allocations_per_event"] = static_cast<double>(allocations) / static_cast<double>(events);
}
BENCHMARK(BM_TouchMoveAfterAFrame)->Iterations(300);

void BM_TouchMoveGraphUnchanged(benchmark::State& state) {
    Level level;
    if (!level.open()) return state.SkipWithError("no level");
    level.session.runFrame(FRAME, nullptr);
    dispatcher()->touchBegan(FINGER, engine::Vec2(640, 500));
    touchMoveMeasured(501);  // the order is made once
    long allocations = 0, events = 0;
    float y = 500;
    for (auto _ : state) {
        y = y > 600 ? 400 : y + 1;
        const long before = g_allocations.load();
        touchMoveMeasured(y);
        allocations += g_allocations.load() - before;
        ++events;
    }
    dispatcher()->touchEnded(FINGER, engine::Vec2(640, y));
    state.counters["allocations_per_event"] = static_cast<double>(allocations) / static_cast<double>(events);
}
BENCHMARK(BM_TouchMoveGraphUnchanged)->Iterations(3000);

void BM_TouchBeganAndEnded(benchmark::State& state) {
    Level level;
    if (!level.open()) return state.SkipWithError("no level");
    level.session.runFrame(FRAME, nullptr);
    long allocations = 0, events = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        touchPairMeasured(300);
        allocations += g_allocations.load() - before;
        events += 2;
    }
    state.counters["allocations_per_event"] = static_cast<double>(allocations) / static_cast<double>(events);
}
BENCHMARK(BM_TouchBeganAndEnded)->Iterations(1000);

}  // namespace

int main(int argc, char** argv) {
    engine::setLogSink([](const std::string&) {});
    engine::setMessageBoxesHeadless(true);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("inkstride-bench-" + std::to_string(::getpid()));
    engine::UserDefault::setDataDirectory(data.string());
    engine::FileUtils::getInstance()->addSearchPath(INKSTRIDE_ASSETS);
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    engine::GLView::Options options;
    options.headless = true;
    std::string error;
    g_view = engine::GLView::create(options, error);
    if (!g_view) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    g_view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
    engine::Director::getInstance()->setOpenGLView(g_view.get());
    if (!GameConfiguration::get()->isLoaded()) {
        std::fprintf(stderr, "%s\n", GameConfiguration::get()->getLoadError().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::AutoreleasePool::current().clear();
    engine::Director::destroyInstance();
    g_view.reset();
    engine::UserDefault::destroyInstance();
    std::filesystem::remove_all(data);
    return 0;
}
