#pragma once
// main() of a benchmark program that needs GL: one hidden offscreen view at the design size, set on the
// director, torn down after the run.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/GameConfiguration.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/GLView.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"

// Times the visit and batching of `scene` (no GL): each iteration moves the scene by a unit, which
// dirties every transform as a scrolling camera or a sliding menu does. Reports the queued commands.
inline size_t timeVisitAndBatch(benchmark::State& state, engine::Scene* scene) {
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    size_t commands = 0;
    for (auto _ : state) {
        scene->setPositionX(scene->getPositionX() == 0 ? 1.f : 0.f);
        renderer->pushVisitArea(engine::Rect(0, 0, 1280, 720));
        scene->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->popVisitArea();
        commands = renderer->queuedCommandCount();
        renderer->clean();
    }
    state.counters["commands"] = static_cast<double>(commands);
    return commands;
}

// Times whole frames of `scene` with GL (waiting for the GPU), moving it a unit per frame. Reports the
// last frame's draw calls and vertices.
inline void timeFramesWithGL(benchmark::State& state, engine::Scene* scene) {
    engine::Director* director = engine::Director::getInstance();
    director->replaceScene(scene);
    director->mainLoop();
    engine::Renderer* renderer = director->getRenderer();
    for (auto _ : state) {
        scene->setPositionX(scene->getPositionX() == 0 ? 1.f : 0.f);
        director->drawScene();
        renderer->finish();
    }
    state.counters["draw_calls"] = renderer->getDrawnBatches();
    state.counters["vertices"] = renderer->getDrawnVertices();
}

// Times `scene` either way, keeping it alive while it is timed (the caller's scene may be autoreleased).
inline void timeScene(benchmark::State& state, engine::Scene* scene, bool withGL) {
    scene->retain();
    if (withGL) {
        timeFramesWithGL(state, scene);
    } else {
        timeVisitAndBatch(state, scene);
    }
    scene->release();
}

// `prepare`, when given, runs once the view exists, before the benchmarks; false stops with status 1.
inline int runBenchmarksHeadless(int argc, char** argv, const std::function<bool()>& prepare = nullptr) {
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    engine::GLView::Options options;
    options.headless = true;
    std::string error;
    std::unique_ptr<engine::GLView> view = engine::GLView::create(options, error);
    if (!view) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
    engine::Director::getInstance()->setOpenGLView(view.get());
    int status = 1;
    if (!prepare || prepare()) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    }
    engine::AutoreleasePool::current().clear();
    engine::Director::destroyInstance();
    return status;
}

// The data folder of a game benchmark (set by runGameBenchmarksHeadless): a fresh one per process.
inline std::filesystem::path& benchmarkDataDirectory() {
    static std::filesystem::path folder;
    return folder;
}

// The director on a clock that moves `frame` seconds a frame whatever the machine does, so that the
// frames of a benchmark repeat.
inline engine::Director* directorOnVirtualClock(float frame) {
    engine::Director* director = engine::Director::getInstance();
    engine::Clock::useVirtualClock(true);
    director->setFixedDeltaTime(frame);
    return director;
}

// main() of a benchmark that plays the game's levels: a quiet log, message boxes that only log, a data
// folder of its own (removed at the end), the shipped assets, the headless view of runBenchmarksHeadless
// and the configuration read. `prepare`, when given, runs before the benchmarks.
inline int runGameBenchmarksHeadless(int argc, char** argv, const std::function<void()>& prepare = nullptr) {
    engine::setLogSink([](const std::string&) {});
    engine::setMessageBoxesHeadless(true);
    std::filesystem::path& data = benchmarkDataDirectory();
    data = std::filesystem::temp_directory_path() / ("inkstride-bench-" + std::to_string(::getpid()));
    engine::UserDefault::setDataDirectory(data.string());
    engine::FileUtils::getInstance()->addSearchPath(INKSTRIDE_ASSETS);
    const int status = runBenchmarksHeadless(argc, argv, [&prepare] {
        if (!GameConfiguration::get()->isLoaded()) {
            std::fprintf(stderr, "%s\n", GameConfiguration::get()->getLoadError().c_str());
            return false;
        }
        if (prepare) prepare();
        return true;
    });
    engine::UserDefault::destroyInstance();
    std::filesystem::remove_all(data);
    return status;
}
