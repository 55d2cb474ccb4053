// Level loading counted in instructions (callgrind; times of these are in bench_level_build): the
// surface geometry of a track (clip, triangulate, the mesh and its cells) against the outline size,
// the whole in-game build of a level (read, bodies, level node with its pre-render), and the reading
// of the shipped levels per byte of file. Each measured step is a function of its own, so that
// bench/callgrind-cost counts it alone:
//   bench/callgrind-cost build/release/bench/bench_level_load BM_GeometryBuild/2000/ geometryOnce
//   bench/callgrind-cost build/release/bench/bench_level_load BM_InGameLevelBuild buildOnce
//   bench/callgrind-cost build/release/bench/bench_level_load BM_ParseShippedLevels parseOnce
//   bench/callgrind-cost build/release/bench/bench_level_load BM_ReadShippedLevels readOnce
// (parseOnce reads every shipped level once a call with its bodies, readOnce without: divide by the
// bytes the benchmark prints.)
// The shared background and the finish picture exist before a level is built (the splash makes them).
//   build/release/bench/bench_level_load [--benchmark_filter=...]
// Figures: docs/performance.md.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "level/Finish.h"
#include "level/Level.h"
#include "level/LevelParser.h"
#include "level/ProceduralBackground.h"
#include "level/TexturedPolygon.h"

namespace {

void prepareRun() {
    static const bool prepared = [] {
        Finish::preloadTexture();
        return ProceduralBackground::getOrCreateGlobalBackground(false) != nullptr;
    }();
    (void)prepared;
}

constexpr int kHoles = 50;
constexpr int kHolePoints = 20;

// A wavy ring of `points` outline points around (6000, 6000) and 50 round holes of 20 points inside.
std::vector<engine::Vec2> outline(int points) {
    std::vector<engine::Vec2> ring;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        const double r = 5000 + 250 * std::sin(a * 37) + 60 * std::sin(a * 611);
        ring.emplace_back(static_cast<float>(6000 + r * std::cos(a)), static_cast<float>(6000 + r * std::sin(a)));
    }
    return ring;
}

std::vector<std::vector<engine::Vec2>> holes() {
    std::vector<std::vector<engine::Vec2>> all;
    for (int k = 0; k < kHoles; ++k) {
        const double cx = 3000 + 600 * (k % 10 + 0.5), cy = 4500 + 600 * (k / 10 + 0.5);
        std::vector<engine::Vec2> ring;
        for (int i = 0; i < kHolePoints; ++i) {
            const double a = 2 * M_PI * i / kHolePoints;
            ring.emplace_back(static_cast<float>(cx + 200 * std::cos(a)), static_cast<float>(cy + 200 * std::sin(a)));
        }
        all.push_back(ring);
    }
    return all;
}

// The same level as a file.
std::string levelFile(int points) {
    std::string svg = "<svg width=\"12000\" height=\"12000\"><g><path d=\"M";
    char buffer[64];
    auto append = [&](const std::vector<engine::Vec2>& ring) {
        for (size_t i = 0; i < ring.size(); ++i) {
            // y is flipped by the reader: write 12000 - y so that the level is the one above.
            std::snprintf(buffer, sizeof buffer, " %.3f,%.3f", ring[i].x, 12000.f - ring[i].y);
            svg += buffer;
            if (i == 0) svg += " L";
        }
        svg += " Z\"/>";
    };
    append(outline(points));
    svg += "</g><g><entity type=\"obstacle\"/>";
    for (const auto& hole : holes()) {
        svg += "<path d=\"M";
        append(hole);
    }
    svg +=
        "</g><g><game x=\"6000\" y=\"1500\" startRotation=\"0\" levelFinishZoom=\"0.4\" levelFinishX=\"6000\" "
        "levelFinishY=\"10500\" timeForThreeStars=\"10\" timeForTwoStars=\"20\"/></g></svg>";
    return svg;
}

[[gnu::noinline]] size_t geometryOnce(const std::vector<engine::Vec2>& ring,
                                      const std::vector<std::vector<engine::Vec2>>& cut) {
    TexturedPolygon* surface =
        TexturedPolygon::createWithUntriangulated(ring, "Textures/Tileable/solid/greytransparent.png", 1.f, cut);
    return surface ? surface->getTriangleCount() : 0;
}

[[gnu::noinline]] void buildLevel(const std::string& svg) {
    b2World world(b2Vec2(0, 0));
    LevelParser parser(&world, LevelParser::Text{"generated.svg", svg});
    Level::create(&world, parser);
    engine::Director::getInstance()->getRenderer()->finish();
    engine::AutoreleasePool::current().clear();
}

[[gnu::noinline]] void buildOnce(const std::string& svg) { buildLevel(svg); }

struct ShippedLevel {
    std::string path, svg;
};

const std::vector<ShippedLevel>& shippedLevels() {
    static const std::vector<ShippedLevel> levels = [] {
        std::vector<ShippedLevel> all;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(INKSTRIDE_ASSETS) + "/Levels", ec)) {
            if (entry.path().extension() != ".svg") continue;
            std::ifstream file(entry.path());
            all.push_back({entry.path().string(),
                           std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>())});
        }
        return all;
    }();
    return levels;
}

// Every shipped level read as a level run reads it (bodies in a world), once.
[[gnu::noinline]] void parseOnce() {
    for (const ShippedLevel& level : shippedLevels()) {
        b2World world(b2Vec2(0, 0));
        LevelParser parser(&world, LevelParser::Text{level.path, level.svg});
        benchmark::DoNotOptimize(parser.getTrackOutlines().size());
    }
    engine::AutoreleasePool::current().clear();
}

// Every shipped level read only (no body: what reading a file costs, as the level tool and the record
// server read it), once.
[[gnu::noinline]] void readOnce() {
    for (const ShippedLevel& level : shippedLevels()) {
        LevelParser parser = LevelParser::readOnly(LevelParser::Text{level.path, level.svg});
        benchmark::DoNotOptimize(parser.getTrackOutlines().size());
    }
}

void BM_GeometryBuild(benchmark::State& state) {
    prepareRun();
    const std::vector<engine::Vec2> ring = outline(static_cast<int>(state.range(0)));
    const std::vector<std::vector<engine::Vec2>> cut = holes();
    size_t triangles = 0;
    for (auto _ : state) {
        triangles = geometryOnce(ring, cut);
        state.PauseTiming();
        engine::AutoreleasePool::current().clear();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetComplexityN(state.range(0) + kHoles * kHolePoints);
}
BENCHMARK(BM_GeometryBuild)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_InGameLevelBuild(benchmark::State& state) {
    prepareRun();
    const std::string svg = levelFile(2000);
    // Once unmeasured: GL compiles the variants of its programs that the build draws with on their
    // first use in the process, which a game does once, not per level; and the first build draws the
    // shared background's picture that every later pre-render copies (its cost: docs/performance.md).
    buildLevel(svg);
    for (auto _ : state) buildOnce(svg);
    state.counters["file_bytes"] = static_cast<double>(svg.size());
}
BENCHMARK(BM_InGameLevelBuild)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ParseShippedLevels(benchmark::State& state) {
    prepareRun();
    size_t bytes = 0;
    for (const ShippedLevel& level : shippedLevels()) bytes += level.svg.size();
    for (auto _ : state) parseOnce();
    state.counters["levels"] = static_cast<double>(shippedLevels().size());
    state.counters["bytes_per_call"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ParseShippedLevels)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ReadShippedLevels(benchmark::State& state) {
    prepareRun();
    size_t bytes = 0;
    for (const ShippedLevel& level : shippedLevels()) bytes += level.svg.size();
    for (auto _ : state) readOnce();
    state.counters["levels"] = static_cast<double>(shippedLevels().size());
    state.counters["bytes_per_call"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReadShippedLevels)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::setLogSink([](const std::string&) {});
    engine::setMessageBoxesHeadless(true);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("inkstride-bench-" + std::to_string(::getpid()));
    engine::UserDefault::setDataDirectory(data.string());
    engine::FileUtils::getInstance()->addSearchPath(INKSTRIDE_ASSETS);
    const int status = runBenchmarksHeadless(argc, argv);
    engine::UserDefault::destroyInstance();
    std::filesystem::remove_all(data);
    return status;
}
