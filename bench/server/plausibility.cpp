// The plausibility check of one upload (reading the ghost document, then every sample against the
// level's walls, the speed and turn limits and the finish), against the ghost's length:
//   build/release/bench/bench_server_plausibility
// - Shipped/N: the recorded driver run of shipped level N (1-1 ... 5-8 as 0 ... 31), real walls;
// - Straight/S: a straight run of S samples along a long corridor (four walls), for the cost that
//   grows with the ghost alone.
//
// Measured (release build, 15-core AMD EPYC shared with other builds, one thread; docs/server.md):
//   shipped runs, 31 to 141 samples        4 to 26 µs per upload
//   straight run of 100 samples            10 µs
//   straight run of 1,000 samples          95 µs
//   straight run of 8,000 samples          0.78 ms (374 KiB of ghost; the cap is 512 KiB)
// About 0.1 µs per sample; under heavy load of the machine the figures came out 2 to 3 times higher.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "ghost/GhostDocument.h"
#include "server/Avatar.h"
#include "server/Json.h"
#include "server/LevelCatalogue.h"
#include "server/RunCheck.h"
#include "tests/server/DriverRuns.h"

namespace {

struct Run {
    servertest::DriverRun recorded;
    size_t samples = 0;
};

const server::LevelCatalogue& shipped() {
    static auto catalogue = server::LevelCatalogue::load(INKSTRIDE_ASSETS, nullptr);
    return *catalogue;
}

const std::vector<Run>& shippedRuns() {
    static const std::vector<Run> runs = [] {
        std::vector<Run> all;
        for (servertest::DriverRun& run : servertest::loadDriverRuns(std::filesystem::path(INKSTRIDE_SOURCE_DIR) /
                                                                     "tests/server/fixtures/driver_runs")) {
            const size_t samples = readGhostDocument(run.ghost)->size();
            all.push_back(Run{std::move(run), samples});
        }
        return all;
    }();
    return runs;
}

void Shipped(benchmark::State& state) {
    const Run& run = shippedRuns().at(static_cast<size_t>(state.range(0)));
    const server::CheckedLevel& level = *shipped().find(run.recorded.level);
    const double time = std::stod(run.recorded.levelTime);
    for (auto _ : state) {
        const server::RunVerdict verdict = server::checkRun(level, shipped().limits(), time, run.recorded.ghost);
        if (!verdict.plausible) state.SkipWithError(verdict.reason.c_str());
        benchmark::DoNotOptimize(verdict);
    }
    state.counters["samples"] = static_cast<double>(run.samples);
    state.counters["ghost_bytes"] = static_cast<double>(run.recorded.ghost.size());
}
BENCHMARK(Shipped)->DenseRange(0, 31, 1)->Unit(benchmark::kMicrosecond);

// A level 1,000,000 units long and 1,000 wide with the start at one end and the finish at the other.
const server::LevelCatalogue& corridor() {
    static std::unique_ptr<server::LevelCatalogue> catalogue = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench-server-corridor";
        std::filesystem::create_directories(dir / "Levels/W/S");
        std::filesystem::create_directories(dir / "Textures/Player/Players");
        std::ofstream(dir / "Textures/Player/Players/default.png", std::ios::binary) << server::avatarPng("p", 96);
        std::ofstream(dir / "Levels/W/S/L.svg")
            << "<svg width=\"1000000\" height=\"2000\"><g><path d=\"M 0,1500 L 999000,1500 L 999000,500 L 0,500 "
               "Z\"/></g><g><game x=\"500\" y=\"1000\" startRotation=\"0\" levelFinishZoom=\"1\" "
               "levelFinishX=\"998000\" levelFinishY=\"1000\" timeForThreeStars=\"1\" "
               "timeForTwoStars=\"2\"/></g></svg>";
        std::ofstream(dir / "Configuration.xml")
            << "<Config><WindowResolutionX>1280</WindowResolutionX><WindowResolutionY>720</WindowResolutionY>"
               "<DevelopmentModeMinZoom>0.05</DevelopmentModeMinZoom><DevelopmentModeMaxZoom>1</DevelopmentModeMaxZoom>"
               "<DevelopmentModeDefaultZoom>0.5</DevelopmentModeDefaultZoom><CurveResolution>24</CurveResolution>"
               "<CollisionEnabled>1</CollisionEnabled><LevelUnlockingEnabled>1</LevelUnlockingEnabled>"
               "<DevelopmentUIEnabled>0</DevelopmentUIEnabled><BaseSpeed>550</BaseSpeed><RotationSpeed>3.5"
               "</RotationSpeed><BoostSpeed>400</BoostSpeed><BoostAcceleration>2.5</BoostAcceleration>"
               "<BoostDeacceleration>1.5</BoostDeacceleration><World name=\"W\"><Stage name=\"S\" r=\"1\" g=\"1\" "
               "b=\"1\"><Level name=\"long\">L</Level></Stage></World></Config>";
        return server::LevelCatalogue::load(dir.string(), nullptr);
    }();
    return *catalogue;
}

void Straight(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<GhostPosition> samples;
    // 600 units a second from the start; the run ends where the finish would be reached.
    for (size_t i = 0; i < count; ++i) {
        const float t = 0.2f * static_cast<float>(i);
        samples.emplace_back(t, 500.f + 600.f * t, 1000.f, 0.f, true);
    }
    const server::CheckedLevel& level = *corridor().find({0, 0, 0});
    server::CheckedLevel moved = level;  // the finish just past the last sample
    moved.finish = engine::Vec2(samples.back().x + 240.f, 1000.f);
    const std::string ghost = writeGhostDocument(samples);
    for (auto _ : state) {
        const server::RunVerdict verdict = server::checkRun(moved, corridor().limits(), samples.back().time, ghost);
        if (!verdict.plausible) state.SkipWithError(verdict.reason.c_str());
        benchmark::DoNotOptimize(verdict);
    }
    state.counters["ghost_bytes"] = static_cast<double>(ghost.size());
}
BENCHMARK(Straight)->Arg(100)->Arg(1000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
