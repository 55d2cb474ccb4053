// The records panel filling with friends' records: level 1-1's pause menu with its records panel
// open, the record server client's answer of 50 friends arriving in one frame (the list with its 50
// rows and the own run is built in that frame), then their 50 profile pictures (96 × 96 PNG, as the
// reference server's avatars are decoded) arriving `per frame` at a time until every row shows its
// picture. The answers are handed to the client's handlers at the start of a frame, as the HTTP client
// delivers them; decoding and building happen on the frame, so they are what a frame may wait for.
// Each iteration is one whole fill, from a fresh menu; the figures are the worst frame of the fill
// (answer handling, update and drawing with GL, waiting for the GPU: llvmpipe here, so drawing is
// software rendering on the CPU) and the frame that builds the list.
//   build/release/bench/bench_records_panel
//
// Figures (release build, 15-core machine shared with other builds at a load average of 50, llvmpipe;
// the worst of 5 fills; wall time with the GPU's work / the main thread's CPU time):
//   pictures per frame   frame without answers   list frame (50 rows)   worst frame   frames to fill
//                    1        48 ms / 1.8 ms         63 ms / 6.9 ms       75 ms / 6.9 ms        51
//                    5        48 ms / 1.7 ms         55 ms / 4.4 ms       64 ms / 4.4 ms        11
//                   50        51 ms / 2.6 ms         60 ms / 5.3 ms       76 ms / 9.4 ms         2
// The list of 50 rows costs the frame about 3 to 5 ms of the main thread; 50 pictures decoded in one
// frame about 7 ms. The wall times are llvmpipe's software rendering on the loaded machine (a frame of
// the open panel alone takes 48 ms there), not waiting: no frame waits for the network.

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/AssetLoading.h"
#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "engine/network/HttpClient.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/UserDefault.h"
#include "game/Game.h"
#include "ingame/FriendRecord.h"
#include "ingame/FriendRecordList.h"
#include "ingame/IngameMenu.h"
#include "ingame/IngameScreens.h"
#include "ingame/RecordServerPlay.h"
#include "online/Communication.h"

namespace {

constexpr float FRAME = 1.f / 60.f;
constexpr int ROWS = 50;

class NoNavigation : public GameNavigation {
public:
    engine::Scene* createLevelSelectionScene(int, int, const engine::Color3B&) override { return nullptr; }
    engine::Scene* createMainMenuScene() override { return nullptr; }
    engine::Node* createMenuBar(const engine::Color3B&) override { return nullptr; }
};

// The client's requests wait here until the benchmark answers them.
std::vector<engine::HttpRequest> g_sent;
Communication g_client{[](engine::HttpRequest request) { g_sent.push_back(std::move(request)); }};
NoNavigation g_navigation;
RecordServerPlay g_online{&g_client};
IngameScreens g_screens{IngameServices{&g_navigation, &g_online}};
std::string g_friendsAnswer;
std::string g_picture;

std::string friendsAnswer() {
    std::string body = "[";
    for (int i = 0; i < ROWS; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%.2f", 4.0 + 0.05 * i);
        body += std::string(i ? "," : "") + R"({"service":")" +
                (i % 3 == 0   ? "google"
                 : i % 3 == 1 ? "facebook"
                              : "twitter") +
                R"(","name":"Friend number )" + std::to_string(i) +
                R"(","user_pic_url":"http://127.0.0.1:8080/avatar/)" + std::to_string(i) +
                R"(.png","record":{"record_id":"r)" + std::to_string(i) +
                R"(","world":"0","stage":"0","level":"0","level_time":")" + time + R"(","own_record":"false"}})";
    }
    return body + "]";
}

std::string pictureBytes() {
    engine::Image image;
    std::vector<uint8_t> pixels(96 * 96 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 37) % 251);
    image.initWithPixels(96, 96, pixels);
    const std::filesystem::path path = benchmarkDataDirectory() / "avatar.png";
    std::filesystem::create_directories(benchmarkDataDirectory());
    if (!image.saveToPNG(path.string())) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void answer(engine::HttpRequest& request, const std::string& body) {
    engine::HttpResponse response;
    response.tag = request.tag;
    response.responseCode = 200;
    response.succeeded = true;
    response.body = body;
    request.callback(response);
}

double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One frame with `delivered` handing answers to the client first: wall time (with the GPU's work) and
// the main thread's CPU time, in milliseconds.
struct FrameTime {
    double wall = 0, cpu = 0;
};
FrameTime timeFrame(const std::function<void()>& delivered) {
    engine::Director* director = engine::Director::getInstance();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMilliseconds();
    delivered();
    director->mainLoop();
    director->getRenderer()->finish();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            threadCpuMilliseconds() - cpuStart};
}

void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5f); ++i) engine::Director::getInstance()->mainLoop();
}

void BM_RecordsPanelFill(benchmark::State& state) {
    const auto perFrame = static_cast<size_t>(state.range(0));
    double idleWall = 0, idleCpu = 0, listWall = 0, listCpu = 0, worstWall = 0, worstCpu = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::UserDefault::destroyInstance();
        std::filesystem::remove_all(benchmarkDataDirectory() / "store");
        engine::UserDefault::setDataDirectory((benchmarkDataDirectory() / "store").string());
        GameConfiguration* configuration = GameConfiguration::get();
        configuration->setGoogleToken("benchmark");
        configuration->setLevelTime(0, 0, 0, 5.5f);
        configuration->setGhost(0, 0, 0, R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false}]})");
        g_sent.clear();
        engine::Scene* scene = Game::scene(0, 0, 0, &g_screens);
        engine::Director::getInstance()->replaceScene(scene);
        engine::Director::getInstance()->mainLoop();
        run(1.5f);  // loading, the start menu open
        auto* game = dynamic_cast<Game*>(scene->getChildren().front());
        IngameMenu* menu = game && game->getMenu() ? dynamic_cast<IngameMenu*>(game->getMenu()->getNode()) : nullptr;
        if (!menu) {
            state.SkipWithError("no start menu");
            return;
        }
        menu->popUpRecord(nullptr, engine::Widget::TouchEventType::ENDED);
        run(0.5f);
        auto friendsRequest = std::find_if(g_sent.begin(), g_sent.end(), [](const engine::HttpRequest& request) {
            return request.url.ends_with("/record/friends/get");
        });
        if (friendsRequest == g_sent.end()) {
            state.SkipWithError("no friends request");
            return;
        }
        engine::HttpRequest request = *friendsRequest;
        g_sent.clear();
        engine::Director::getInstance()->getRenderer()->finish();  // no earlier frame's drawing left over
        state.ResumeTiming();

        const FrameTime idle = timeFrame([] {});
        const FrameTime listTime = timeFrame([&] { answer(request, g_friendsAnswer); });
        FrameTime fillWorst = listTime;
        std::vector<engine::HttpRequest> pictures = g_sent;
        size_t next = 0;
        int fillFrames = 1;
        while (next < pictures.size()) {
            const FrameTime t = timeFrame([&] {
                for (size_t n = 0; n < perFrame && next < pictures.size(); ++n) answer(pictures[next++], g_picture);
            });
            fillWorst.wall = std::max(fillWorst.wall, t.wall);
            fillWorst.cpu = std::max(fillWorst.cpu, t.cpu);
            ++fillFrames;
        }
        idleWall = std::max(idleWall, idle.wall);
        idleCpu = std::max(idleCpu, idle.cpu);
        listWall = std::max(listWall, listTime.wall);
        listCpu = std::max(listCpu, listTime.cpu);
        worstWall = std::max(worstWall, fillWorst.wall);
        worstCpu = std::max(worstCpu, fillWorst.cpu);
        frames = fillFrames;

        state.PauseTiming();
        FriendRecordList* list = menu->getFriendRecordList();
        int shown = 0;
        for (FriendRecord* row : list->getFriendRecords()) shown += row->getPicture() ? 1 : 0;
        if (shown != ROWS) state.SkipWithError("not every row shows its picture");
        state.ResumeTiming();
    }
    // The worst of the five fills each.
    state.counters["idle_ms"] = idleWall;
    state.counters["idle_cpu_ms"] = idleCpu;
    state.counters["list_ms"] = listWall;
    state.counters["list_cpu_ms"] = listCpu;
    state.counters["worst_ms"] = worstWall;
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_RecordsPanelFill)
    ->ArgName("pictures_per_frame")
    ->Arg(1)
    ->Arg(5)
    ->Arg(50)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runGameBenchmarksHeadless(argc, argv, [] {
        engine::Director* director = directorOnVirtualClock(FRAME);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "UserInterface/ingame.plist", getCompressedTexturePath("UserInterface/ingame"));
        BuildSettings::overrideServerUrl("http://127.0.0.1:8080");
        g_friendsAnswer = friendsAnswer();
        g_picture = pictureBytes();
        director->runWithScene(engine::Scene::create());
        director->mainLoop();
    });
}
