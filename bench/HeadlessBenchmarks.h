#pragma once
// main() of a benchmark program that needs GL: one hidden offscreen view at the design size, set on the
// director, torn down after the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

inline int runBenchmarksHeadless(int argc, char** argv) {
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::Director::destroyInstance();
    return 0;
}
