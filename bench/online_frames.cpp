// No frame waits for the network: the longest frames of a level played by the level driver, drawn with
// GL, while the record server client uploads finished runs and downloads profile pictures, against the
// same level with no request going. Each iteration is one whole frame (driver, update, drawing, and the
// HTTP answers handled on the main thread, pictures decoded into textures there). Needs the reference
// record server with the stand-in sign-in; the benchmark signs in on it first:
//   build/release/inkstride-server --identity local --listen 127.0.0.1:8080 --db /tmp/bench.sqlite &
//   build/release/bench/bench_online_frames [--benchmark_filter=...]   (INKSTRIDE_BENCH_SERVER=URL: elsewhere)
//
// Figures (release build, 15-core machine shared with five other builds at a load average of 35-45,
// llvmpipe, 3 000 frames each; with the network: an upload of a 400-sample ghost every 30 frames and a
// 96 x 96 picture decoded every 6 frames, 500 pictures shown). Main-thread CPU per frame, which the
// load does not blur:
//                                  median CPU    worst CPU    median wall    worst wall
//   level 1-1, no requests         0.99-1.06 ms   1.9-2.4 ms    10.5-28 ms     36-90 ms
//   level 1-1, uploads + pictures  1.03-1.08 ms   2.0-2.1 ms    13-26 ms       56-83 ms
// The wall times are the software rasteriser on a loaded machine and vary by a factor of three between
// runs either way; the requests add about 0.03 ms to the median frame's CPU (answers handled, pictures
// decoded and uploaded as textures) and the worst frames stay within the spread of the runs without
// them: no frame waits for an answer.

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "app/BuildSettings.h"
#include "driver/DriverSession.h"
#include "driver/LevelDriver.h"
#include "engine/network/HttpClient.h"
#include "game/GameLayer.h"
#include "game/LevelHost.h"
#include "ghost/GhostDocument.h"
#include "online/Communication.h"
#include "online/OnlineScreens.h"
#include "online/SignIn.h"

namespace {

constexpr float FRAME = 1.f / 60.f;

// The menu the answers reach: it only counts them.
class CountingMenu : public RecordServerMenu {
public:
    std::string getMenuId() const override { return "BENCHMENU000000000000000"; }
    FriendRecordRows* getFriendRecordRows() override { return nullptr; }
    std::optional<Record> getActiveFriendRecord() const override { return std::nullopt; }
    void setFriendGhost(const Record&) override {}
    void setGhostLoadingFailed() override {}
    void setStatus(const User& google, const User&, const User&) override { pictureUrl = google.getPictureUrl(); }
    void setStatusPicture(const std::string&, engine::Sprite*) override { ++pictures; }
    std::string pictureUrl;
    int pictures = 0;
};

CountingMenu menu;
Communication client;

// CPU time of the calling thread (the main thread's share of a frame; llvmpipe draws on threads of its own).
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        engine::HttpClient::dispatchSharedResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Signs in with Google on the stand-in pages (plain redirects) and learns the account's picture.
bool signInOnServer() {
    const char* server = std::getenv("INKSTRIDE_BENCH_SERVER");
    BuildSettings::overrideServerUrl(server ? server : "http://127.0.0.1:8080");
    BuildSettings::overrideStandInIdentity("Bench Player");
    engine::HttpRequest request;
    request.url = signInAddress("google");
    bool answered = false;
    request.callback = [&](const engine::HttpResponse& response) {
        storeLoginResult(readLoginResult(response.effectiveUrl, BuildSettings::serverUrl()));
        answered = true;
    };
    engine::HttpClient::getInstance()->send(std::move(request));
    client.setMenuInstance(&menu);
    if (!pump([&] { return answered; }) || !GameConfiguration::get()->isTokenAvailable()) return false;
    client.getUserInfo();
    return pump([&] { return !menu.pictureUrl.empty(); });
}

std::string ghostOf(int samples) {
    std::vector<GhostPosition> positions;
    for (int i = 0; i < samples; ++i) {
        positions.push_back(
            GhostPosition{0.2f * float(i), 10.f * float(i), 3.f * float(i), float(i % 360), i % 2 == 0});
    }
    return writeGhostDocument(positions);
}

void BM_LevelFrameWithRequests(benchmark::State& state) {
    const bool network = state.range(0) != 0;
    static bool signedIn = signInOnServer();
    if (network && !signedIn) {
        state.SkipWithError("no record server to sign in on (see the comment at the top)");
        return;
    }
    DriverSession session;
    std::string error;
    if (!session.open(0, 0, 0, "", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LevelDriver driver;
    if (!driver.prepare(session.getGameLayer(), *findDriverPreset("racing"), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string ghost = ghostOf(400);
    engine::Director* director = engine::Director::getInstance();
    std::vector<double> frames, cpu;
    long frame = 0;
    const int picturesBefore = menu.pictures;
    for (auto _ : state) {
        GameLayer* layer = session.getGameLayer();
        if (layer->isLevelFinished() || layer->isPlayerCrashed()) {
            driver.releaseAll();
            session.getHost()->restart();
            driver.prepare(session.getGameLayer(), *findDriverPreset("racing"), error);
        }
        if (network && frame % 30 == 0) client.updateRecord("0", "0", "0", 6.5f, ghost);
        if (network && frame % 6 == 0) client.getStatusPicture("google", menu.pictureUrl);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMilliseconds();
        session.runFrame(FRAME, &driver);
        director->drawScene();
        director->getRenderer()->finish();
        engine::HttpClient::dispatchSharedResponses();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(threadCpuMilliseconds() - cpuStart);
        ++frame;
    }
    driver.releaseAll();
    pump([] { return engine::HttpClient::getInstance()->getPendingCount() == 0; });
    std::sort(frames.begin(), frames.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["worst_cpu_ms"] = cpu.back();
    state.counters["median_frame_ms"] = frames[frames.size() / 2];
    state.counters["p99_frame_ms"] = frames[frames.size() * 99 / 100];
    state.counters["worst_frame_ms"] = frames.back();
    state.counters["pictures_shown"] = menu.pictures - picturesBefore;
}
BENCHMARK(BM_LevelFrameWithRequests)
    ->ArgName("network")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runGameBenchmarksHeadless(argc, argv); }
