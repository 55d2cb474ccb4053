// Build time of a level as the game sets up a run: reading the file (parse, clean, bodies), then the
// level node (clip, triangulate, surface buffer, static pre-render), for the largest shipped level and
// for generated levels of 1k, 10k and 100k outline points; the parts also alone, with the growth that
// Google Benchmark fits to them. The shared background exists before the first run (the splash makes it).
//   build/release/bench/bench_level_build [--benchmark_filter=...]
//
// Figures (release build, 15-core 2 GHz VM under load, llvmpipe; wall time, CPU time in brackets):
//   build, generated  1k points:  14.7 ms (6.9)     parse 0.86 ms   triangulate   1.8 ms
//   build, generated 10k points:  54.2 ms (41.8)    parse 10.7 ms   triangulate  22.8 ms
//   build, generated 100k points:  512 ms (499)     parse  114 ms   triangulate   293 ms
//   build, largest shipped level (World1/Stage5/Level5, 8.4k points, 8.1k triangles): 44.7 ms (27.3)
// Fitted growth: build 309 N lg N ns (RMS 5 %), parse 1.13 N us (1 %), triangulate 177 N lg N ns (0 %).
// Small levels are dominated by the fixed cost of the 1024 x 1024 static pre-render (about 8 ms of
// wall time on llvmpipe); from 10k points on, the Delaunay triangulation takes most of the time.
//
// At the limits of LevelParser.h (same machine, wall time, one run each; ±7 % between runs):
//   most points     (199k outline points, 173k triangles, 3.7 MB):   1059 ms
//   most paths      (9,999 obstacles of 20 points, 3.5 MB):           969 ms
//   most crossings  (a 980-point zigzag crossing itself ~230k times):  449 ms
//   most game elements (an 8 MiB file of 50,000 of them, one finish): 60.7 ms
// The whole game, started headless on the "most paths" level and run for 30 frames, took 1.2 s; the
// inputs that once took minutes or crashed are refused at once (a 14 KB curve folded onto a line:
// 0.09 s for the checker; 900k points or 200k obstacles: refused by size, 0.06 s; 20,000 game
// elements: 0.11 s).

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "HeadlessBenchmarks.h"
#include "app/GameConfiguration.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "level/Level.h"
#include "level/LevelParser.h"
#include "level/Obstacle.h"
#include "level/ProceduralBackground.h"
#include "level/TexturedPolygon.h"
#include "level/Track.h"
#include "level/Triangulation.h"

namespace {

// What the game has made before a level run starts: the shared background (the splash makes it).
void prepareRun() {
    static const bool prepared = [] {
        if (GameConfiguration::get()->getCurveResolution() <= 0)
            std::fprintf(stderr, "warning: no curve resolution in the configuration; curves read as nothing\n");
        return ProceduralBackground::getOrCreateGlobalBackground(false) != nullptr;
    }();
    (void)prepared;
}

// A level of about `points` outline points: a wavy track of half of them and small round obstacles,
// 40 points each, on a grid inside it, with the other half.
std::string generatedLevel(int points) {
    const int trackPoints = points / 2;
    const int obstaclePoints = 40;
    const int obstacles = (points - trackPoints) / obstaclePoints;
    const double centre = 6000, radius = 5000;
    std::string svg = "<svg width=\"12000\" height=\"12000\"><g><path d=\"M";
    char buffer[64];
    for (int i = 0; i < trackPoints; ++i) {
        double a = 2 * M_PI * i / trackPoints;
        double r = radius + 250 * std::sin(a * 37) + 60 * std::sin(a * 611);
        std::snprintf(buffer, sizeof buffer, " %.3f,%.3f", centre + r * std::cos(a), centre + r * std::sin(a));
        svg += buffer;
        if (i == 0) svg += " L";
    }
    svg += " Z\"/></g><g><entity type=\"obstacle\"/>";
    const int side = static_cast<int>(std::ceil(std::sqrt(obstacles)));
    const double spacing = 6000.0 / std::max(side, 1);
    for (int k = 0; k < obstacles; ++k) {
        double cx = centre - 3000 + spacing * (k % side + 0.5), cy = centre - 3000 + spacing * (k / side + 0.5);
        svg += "<path d=\"M";
        for (int i = 0; i < obstaclePoints; ++i) {
            double a = 2 * M_PI * i / obstaclePoints;
            std::snprintf(buffer, sizeof buffer, " %.3f,%.3f", cx + spacing * 0.3 * std::cos(a),
                          cy + spacing * 0.3 * std::sin(a));
            svg += buffer;
            if (i == 0) svg += " L";
        }
        svg += " Z\"/>";
    }
    svg +=
        "</g><g><game x=\"6000\" y=\"1500\" startRotation=\"0\" levelFinishZoom=\"0.4\" levelFinishX=\"6000\" "
        "levelFinishY=\"10500\" timeForThreeStars=\"10\" timeForTwoStars=\"20\"/></g></svg>";
    return svg;
}

size_t outlinePoints(const LevelParser& parser) {
    size_t n = 0;
    for (const auto& outline : parser.getTrackOutlines()) n += outline.size();
    for (const auto& outline : parser.getObstacleOutlines()) n += outline.size();
    return n;
}

struct ShippedLevel {
    std::string path, svg;
    size_t points = 0;
};

// The shipped level with the most outline points, or none when the assets hold no level.
const ShippedLevel& largestShippedLevel() {
    static ShippedLevel largest = [] {
        ShippedLevel best;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(INKSTRIDE_ASSETS) + "/Levels", ec)) {
            if (entry.path().extension() != ".svg") continue;
            std::ifstream file(entry.path());
            std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            b2World world(b2Vec2(0, 0));
            LevelParser parser(&world, LevelParser::Text{entry.path().string(), svg});
            size_t points = outlinePoints(parser);
            engine::AutoreleasePool::current().clear();
            if (points > best.points) best = ShippedLevel{entry.path().string(), svg, points};
        }
        return best;
    }();
    return largest;
}

void buildLevel(benchmark::State& state, const std::string& path, const std::string& svg) {
    prepareRun();
    size_t points = 0, triangles = 0;
    for (auto _ : state) {
        b2World world(b2Vec2(0, 0));
        LevelParser parser(&world, LevelParser::Text{path, svg});
        Level* level = Level::create(&world, parser);
        engine::Director::getInstance()->getRenderer()->finish();
        state.PauseTiming();
        points = outlinePoints(parser);
        triangles = level->getTrack() ? level->getTrack()->getSurface()->getTriangleCount() : 0;
        engine::AutoreleasePool::current().clear();
        engine::clearShownMessageBoxes();
        state.ResumeTiming();
    }
    state.counters["outline_points"] = static_cast<double>(points);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetComplexityN(static_cast<int64_t>(points));
}

void BM_BuildGeneratedLevel(benchmark::State& state) {
    buildLevel(state, "generated.svg", generatedLevel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_BuildGeneratedLevel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_BuildLargestShippedLevel(benchmark::State& state) {
    const ShippedLevel& level = largestShippedLevel();
    if (level.svg.empty()) {
        state.SkipWithError("no level under assets/Levels");
        return;
    }
    state.SetLabel(std::filesystem::path(level.path).filename().string());
    buildLevel(state, level.path, level.svg);
}
BENCHMARK(BM_BuildLargestShippedLevel)->Unit(benchmark::kMillisecond);

// Reading alone: XML, path grammar, cleaning, chain-loop bodies.
void BM_ParseGeneratedLevel(benchmark::State& state) {
    const std::string svg = generatedLevel(static_cast<int>(state.range(0)));
    size_t points = 0;
    for (auto _ : state) {
        b2World world(b2Vec2(0, 0));
        LevelParser parser(&world, LevelParser::Text{"generated.svg", svg});
        points = outlinePoints(parser);
        state.PauseTiming();
        engine::AutoreleasePool::current().clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<int64_t>(points));
}
BENCHMARK(BM_ParseGeneratedLevel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Clipping and triangulation of the surface alone.
void BM_TriangulateGeneratedLevel(benchmark::State& state) {
    b2World world(b2Vec2(0, 0));
    LevelParser parser(&world, LevelParser::Text{"generated.svg", generatedLevel(static_cast<int>(state.range(0)))});
    std::vector<std::vector<engine::Vec2>> holes;
    for (const Obstacle* obstacle : parser.getObstacles()) holes.push_back(obstacle->cleanPath());
    const std::vector<engine::Vec2> outline = parser.getTracks().front()->cleanPath();
    for (auto _ : state) benchmark::DoNotOptimize(triangulate(outline, holes));
    state.SetComplexityN(static_cast<int64_t>(outlinePoints(parser)));
    engine::AutoreleasePool::current().clear();
}
BENCHMARK(BM_TriangulateGeneratedLevel)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// --- at the limits ---------------------------------------------------------------------------------
// The largest levels the reader accepts (LevelParser.h), built as the game builds them: the most
// outline points, the most paths (each an obstacle with its own body), the most crossings of the
// outlines; and the largest file of game elements.

// 9,999 obstacles of 20 points each on a grid inside a square track: the most paths, 200k points.
std::string mostPathsLevel() {
    std::string svg =
        "<svg width=\"11250\" height=\"11250\"><g><path d=\"M -5500,-5500 L 5500,-5500 L 5500,5500 "
        "L -5500,5500 Z\"/></g><g><entity type=\"obstacle\"/>";
    char point[64];
    for (int k = 0; k < static_cast<int>(LevelParser::MAX_SHAPES) - 1; ++k) {
        const double cx = -5000 + 100 * (k % 100 + 0.5), cy = -5000 + 100 * (k / 100 + 0.5);
        svg += "<path d=\"M";
        for (int i = 0; i < 20; ++i) {
            std::snprintf(point, sizeof point, " %.2f,%.2f", cx + 30 * std::cos(i * M_PI / 10),
                          cy + 30 * std::sin(i * M_PI / 10));
            svg += point;
            if (i == 0) svg += " L";
        }
        svg += " Z\"/>";
    }
    return svg +
           "</g><g><game x=\"-5250\" y=\"7000\" startRotation=\"-90\" levelFinishZoom=\"0.1\" "
           "levelFinishX=\"-5250\" levelFinishY=\"15000\" timeForThreeStars=\"10\" timeForTwoStars=\"20\"/></g></svg>";
}

// A track zigzagging between y = 0 and 6000 through random x: about 230,000 crossings, just below the
// limit, all in one band of the clipper's sweep.
std::string mostCrossingsLevel() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(-3000, 3000);
    std::string svg = "<svg width=\"11250\" height=\"11250\"><g><path d=\"M";
    char point[64];
    for (int i = 0; i < 980; ++i) {
        std::snprintf(point, sizeof point, " %.3f,%d", x(rng), (i % 2) * 6000 + 2625);
        svg += point;
        if (i == 0) svg += " L";
    }
    return svg + " Z\"/></g></svg>";
}

// The largest file (8 MiB) filled with game elements: 50,000 of them.
std::string mostGameElementsLevel() {
    const std::string game =
        "<game x=\"0\" y=\"0\" startRotation=\"0\" levelFinishZoom=\"0.1\" levelFinishX=\"2000\" "
        "levelFinishY=\"0\" timeForThreeStars=\"10\" timeForTwoStars=\"20\"/>";
    std::string svg =
        "<svg width=\"11250\" height=\"11250\"><g><path d=\"M -5000,-5000 L 5000,-5000 L 5000,5000 L "
        "-5000,5000 Z\"/>";
    while (svg.size() + game.size() + 16 < LevelParser::MAX_FILE_BYTES) svg += game;
    return svg + "</g></svg>";
}

void BM_BuildAtTheLimits(benchmark::State& state) {
    static const std::string levels[] = {generatedLevel(static_cast<int>(LevelParser::MAX_POINTS) - 1000),
                                         mostPathsLevel(), mostCrossingsLevel(), mostGameElementsLevel()};
    static const char* const names[] = {"most points", "most paths", "most crossings", "most game elements"};
    const size_t which = static_cast<size_t>(state.range(0));
    state.SetLabel(names[which]);
    {
        b2World world(b2Vec2(0, 0));
        LevelParser parser(&world, LevelParser::Text{"limits.svg", levels[which]});
        if (parser.isRefused()) state.SkipWithError(parser.getMessages().back().c_str());
        engine::AutoreleasePool::current().clear();
    }
    state.counters["file_bytes"] = static_cast<double>(levels[which].size());
    buildLevel(state, "limits.svg", levels[which]);
}
BENCHMARK(BM_BuildAtTheLimits)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    engine::setLogSink([](const std::string&) {});
    engine::setMessageBoxesHeadless(true);
    // The pre-render setting is read from a store of its own, never the player's.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("inkstride-bench-" + std::to_string(::getpid()));
    engine::UserDefault::setDataDirectory(data.string());
    engine::FileUtils::getInstance()->addSearchPath(INKSTRIDE_ASSETS);
    const int status = runBenchmarksHeadless(argc, argv);
    engine::UserDefault::destroyInstance();
    std::filesystem::remove_all(data);
    return status;
}
