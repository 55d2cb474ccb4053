// One frame of a running level, as the player sees it: the level driver's run of a shipped level is
// recorded once (its fingers, frame by frame) and replayed, so that the frames measured are those of a
// real run (turning camera, trail, boost flame, a finish every run through) without the driver's own
// thinking. Measured: the update (physics step, player, trail, camera, actions) with the visit that
// queues the frame's commands, and the whole frame drawn with GL (llvmpipe here: GL time is software
// rendering on the CPU); both with the background dots drawn live and pre-rendered. Counters: draw calls
// and vertices of the last frame and the most draw calls of any frame measured, commands queued, and
// the peak resident memory of the process.
//   build/release/bench/bench_level_frame [--benchmark_filter=...]
//
// Draw calls and fill (pixels drawn in screens, counters fill_screens and most_fill_screens) of the
// current game: docs/performance.md. Earlier figures (release build, 15-core machine shared with
// other builds, llvmpipe, medians of 3-5; the driver's run of 1-1 is 365 frames, of 5-8 1 684 frames):
//                                          pre-rendered dots              live dots
//   update + visit, level 1-1              40 us, 12-13 commands          64 us, 19-23 commands
//   update + visit, level 5-8              78 us, 12-13 commands         101 us, 18-24 commands
//   whole frame with GL, level 1-1    9.3 ms wall (1.15 ms CPU), 10-11 draw calls, 620 vertices
//   whole frame with GL, level 5-8   10.3 ms wall (1.58 ms CPU), 10 draw calls, 4 355 vertices
//   (CPU: of the main thread; llvmpipe rasterises on threads of its own)
//   (live dots: +1.1 ms and +0.7 ms wall, the same draw calls: the dots batch into one)
// With the lines along the walls (one more mesh, drawn whole: 1-1's outlines are about 1 150 vertices, 5-8's about
// 11 650), same machine under heavier load: whole frame 1-1 1.06 ms CPU, 12 draw calls, 1 768 vertices;
// 5-8 1.29 ms CPU, 11 draw calls, 16 000 vertices (wall time 18-31 ms, the machine busy with builds).
// Peak resident memory: 79 MB before the first level (GL context, caches, shared background), 115 MB
// after every run above. A level frame of the game's own work takes well under 1 % of the 16.7 ms of a
// 60 Hz frame; the rest is drawing, software rendering here.

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/GameConfiguration.h"
#include "driver/DriverSession.h"
#include "driver/LevelDriver.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/GLView.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "game/GameLayer.h"
#include "game/LevelHost.h"
#include "level/ProceduralBackground.h"

namespace {

constexpr float FRAME = 1.f / 60.f;

// Peak resident memory of the process so far, MB (VmHWM).
double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

struct Input {
    int steering;
    bool boost;
};

// The level in a session, with the driver's run recorded.
struct RecordedRun {
    DriverSession session;
    std::vector<Input> inputs;
    float time = 0.f;

    bool record(int stage, int level) {
        std::string error;
        if (!session.open(0, stage, level, "", error)) {
            std::fprintf(stderr, "level %d %d: %s\n", stage, level, error.c_str());
            return false;
        }
        GameLayer* layer = session.getGameLayer();
        LevelDriver driver;
        if (!driver.prepare(layer, *findDriverPreset("racing"), error)) return false;
        while (!layer->isLevelFinished() && !layer->isPlayerCrashed() && inputs.size() < 20000) {
            driver.control(FRAME);
            inputs.push_back({driver.getSteering(), driver.isBoostPressed()});
            session.runFrame(FRAME, nullptr);
        }
        driver.releaseAll();
        time = layer->getFinalTime();
        session.getHost()->restart();
        return layer->getCurrentLevelTime() == 0.f && time > 0.f;
    }
};

void levelFrame(benchmark::State& state, bool withGL) {
    const bool live = state.range(0) != 0;
    const int stage = static_cast<int>(state.range(1)), level = static_cast<int>(state.range(2));
    auto run = std::make_unique<RecordedRun>();
    if (!run->record(stage, level)) {
        state.SkipWithError("the level could not be recorded");
        return;
    }
    ProceduralBackground::getOrCreateGlobalBackground(false)->setRenderWholeBackground(live);
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();
    engine::Scene* scene = director->getRunningScene();
    LevelDriver fingers;
    size_t frame = 0;
    size_t commands = 0, mostCommands = 0;
    unsigned mostDrawCalls = 0;
    double fill = 0.0, mostFill = 0.0;  // pixels covered per frame, in screens of 1280 x 720
    renderer->setMeasureFill(withGL);
    for (auto _ : state) {
        if (frame == run->inputs.size()) {
            fingers.applyInput(run->session.getGameLayer(), 0, false);
            run->session.getHost()->restart();
            frame = 0;
        }
        fingers.applyInput(run->session.getGameLayer(), run->inputs[frame].steering, run->inputs[frame].boost);
        run->session.runFrame(FRAME, nullptr);
        ++frame;
        if (withGL) {
            director->drawScene();
            renderer->finish();
            mostDrawCalls = std::max(mostDrawCalls, renderer->getDrawnBatches());
            fill = renderer->getDrawnPixels() / (1280.0 * 720.0);
            mostFill = std::max(mostFill, fill);
        } else {
            renderer->pushVisitArea(engine::Rect(0, 0, 1280, 720));
            scene->visit(renderer, engine::Mat4::IDENTITY, 0);
            renderer->popVisitArea();
            commands = renderer->queuedCommandCount();
            mostCommands = std::max(mostCommands, commands);
            renderer->clean();
        }
    }
    renderer->setMeasureFill(false);
    fingers.applyInput(run->session.getGameLayer(), 0, false);
    if (withGL) {
        state.counters["fill_screens"] = fill;
        state.counters["most_fill_screens"] = mostFill;
        state.counters["draw_calls"] = renderer->getDrawnBatches();
        state.counters["most_draw_calls"] = mostDrawCalls;
        state.counters["vertices"] = renderer->getDrawnVertices();
    } else {
        state.counters["commands"] = static_cast<double>(commands);
        state.counters["most_commands"] = static_cast<double>(mostCommands);
    }
    state.counters["run_frames"] = static_cast<double>(run->inputs.size());
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    ProceduralBackground::getOrCreateGlobalBackground(false)->setRenderWholeBackground(
        !GameConfiguration::get()->isPreRenderBackground());
}

void BM_LevelFrameUpdateAndVisit(benchmark::State& state) { levelFrame(state, false); }
void BM_LevelFrameWithGL(benchmark::State& state) { levelFrame(state, true); }

// Arguments: live dots (1) or pre-rendered (0); stage and level: 1-1, and 5-8 (the largest, 14 obstacles).
void levels(benchmark::internal::Benchmark* b) {
    b->ArgNames({"live", "stage", "level"});
    for (int live : {0, 1}) {
        b->Args({live, 0, 0});
        b->Args({live, 4, 7});
    }
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_LevelFrameUpdateAndVisit)->Apply(levels);
BENCHMARK(BM_LevelFrameWithGL)->Apply(levels);

}  // namespace

int main(int argc, char** argv) {
    return runGameBenchmarksHeadless(argc, argv, [] {
        std::printf("peak resident memory before the first level: %.1f MB\n", peakResidentMegabytes());
    });
}
