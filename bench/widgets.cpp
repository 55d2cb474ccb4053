// A screen of 30 buttons (images from one sheet, each with a title): CPU time of the visit and
// batching alone, and of the whole frame with GL (llvmpipe here: GL time is software rendering), plus
// the draw calls per frame; the same without titles; and a list of 30 rows scrolled every frame.
//   build/release/bench/bench_widgets
//
// Measured (release build, 15-core AMD EPYC, Mesa llvmpipe, median of 3):
//   visit + batching of 30 titled buttons        6 µs CPU, 60 commands
//   frame of 30 titled buttons with GL           3.8 ms CPU, 60 draw calls, 1044 vertices
//   frame of 30 buttons without titles with GL   0.7 ms CPU, 1 draw call, 120 vertices
//   frame of a scrolling 30-row list with GL     1.1 ms CPU, 13 draw calls (rows outside are culled)
// Image and title of a button come from different textures, so each titled button costs two draw
// calls; the GL time is almost all llvmpipe's own work per call.

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/GLView.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"

using namespace engine;

namespace {

std::string fontFile() {
    for (const char* path : {"Fonts/Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"}) {
        if (FileUtils::getInstance()->isFileExist(path)) return path;
    }
    return "Fonts/Comfortaa-Bold.ttf";
}

// A 512 × 256 "sheet" of eight 128 × 128 button frames.
std::vector<SpriteFrame*> makeFrames() {
    std::vector<uint8_t> pixels(512 * 256 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<uint8_t>(i / 4 % 512 / 2);
        pixels[i + 1] = 140;
        pixels[i + 2] = static_cast<uint8_t>(i / 2048);
        pixels[i + 3] = 255;
    }
    Texture2D* sheet =
        Texture2D::createWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, 512, 256);
    std::vector<SpriteFrame*> frames;
    for (int f = 0; f < 8; ++f) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(
            sheet, Rect(static_cast<float>(f % 4) * 128, static_cast<float>(f / 4) * 128, 128, 128));
        frame->retain();
        frames.push_back(frame);
    }
    return frames;
}

// 30 buttons in a 6 × 5 grid, as a menu screen holds them.
Scene* makeButtonScene(bool titles) {
    static std::vector<SpriteFrame*> frames = makeFrames();
    Scene* scene = Scene::create();
    const std::string font = fontFile();
    for (int i = 0; i < 30; ++i) {
        Button* b = Button::create();
        b->loadTextureNormal(frames[static_cast<size_t>(i) % frames.size()]);
        b->setScale(0.8f);
        b->setPosition(120 + static_cast<float>(i % 6) * 200, 100 + static_cast<float>(i / 6) * 130);
        if (titles) {
            b->setTitleFontName(font);
            b->setTitleFontSize(24);
            b->setTitleText("Button " + std::to_string(i + 1));
        }
        scene->addChild(b);
    }
    return scene;
}

void visitAndBatch(benchmark::State& state, Scene* scene) {
    scene->retain();
    timeVisitAndBatch(state, scene);
    scene->release();
}

void frameWithGL(benchmark::State& state, Scene* scene) { timeFramesWithGL(state, scene); }

void BM_VisitAndBatch30Buttons(benchmark::State& state) { visitAndBatch(state, makeButtonScene(true)); }
BENCHMARK(BM_VisitAndBatch30Buttons)->Unit(benchmark::kMicrosecond);

void BM_Frame30ButtonsWithGL(benchmark::State& state) { frameWithGL(state, makeButtonScene(true)); }
BENCHMARK(BM_Frame30ButtonsWithGL)->Unit(benchmark::kMicrosecond);

void BM_Frame30ButtonsWithoutTitlesWithGL(benchmark::State& state) { frameWithGL(state, makeButtonScene(false)); }
BENCHMARK(BM_Frame30ButtonsWithoutTitlesWithGL)->Unit(benchmark::kMicrosecond);

// A list of 30 nine-slice rows with titles, scrolled every frame: every row moves.
void BM_FrameScrollingListOf30RowsWithGL(benchmark::State& state) {
    static std::vector<SpriteFrame*> frames = makeFrames();
    Scene* scene = Scene::create();
    ListView* list = ListView::create();
    list->setContentSize(Size(300, 480));
    list->setPosition(490, 120);
    list->setBounceEnabled(true);
    list->setItemsMargin(2);
    const std::string font = fontFile();
    for (int i = 0; i < 30; ++i) {
        Button* row = Button::create();
        row->loadTextureNormal(frames[0]);
        row->setScale9Enabled(true);
        row->setContentSize(Size(300, 100));
        row->setTitleFontName(font);
        row->setTitleFontSize(24);
        row->setTitleText("Row " + std::to_string(i + 1));
        list->pushBackCustomItem(row);
    }
    scene->addChild(list);
    Director* director = Director::getInstance();
    director->replaceScene(scene);
    director->mainLoop();
    Renderer* renderer = director->getRenderer();
    int frame = 0;
    for (auto _ : state) {
        // Back and forth over the whole list, 4 units a frame.
        int step = frame++ % 1000;
        list->jumpToPercentVertical(static_cast<float>(step < 500 ? step : 1000 - step) / 5.f);
        list->update(1.f / 60.f);
        director->drawScene();
        renderer->finish();
    }
    state.counters["draw_calls"] = renderer->getDrawnBatches();
    state.counters["vertices"] = renderer->getDrawnVertices();
}
BENCHMARK(BM_FrameScrollingListOf30RowsWithGL)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    FileUtils::getInstance()->addSearchPath(INKSTRIDE_ASSETS);
    return runBenchmarksHeadless(argc, argv);
}
