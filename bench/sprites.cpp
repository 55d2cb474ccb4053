// A frame of 1,000 sprites from one sheet: CPU time of the visit and batching alone, and of the whole
// frame with GL (llvmpipe here: GL time is software rendering), plus the draw calls per frame.
//   build/release/bench/bench_sprites

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/platform/GLView.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

Scene* makeSpriteScene(int count) {
    // A 256 × 256 "sheet" of 16 frames of 64 × 64.
    std::vector<uint8_t> pixels(256 * 256 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<uint8_t>(i / 4 % 256);
        pixels[i + 1] = static_cast<uint8_t>(i / 1024);
        pixels[i + 2] = 128;
        pixels[i + 3] = 255;
    }
    Texture2D* sheet =
        Texture2D::createWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, 256, 256);
    Scene* scene = Scene::create();
    for (int i = 0; i < count; ++i) {
        int f = i % 16;
        auto* frame = SpriteFrame::createWithTexture(
            sheet, Rect(static_cast<float>(f % 4) * 64, static_cast<float>(f / 4) * 64, 64, 64));
        Sprite* s = Sprite::createWithSpriteFrame(frame);
        s->setPosition(static_cast<float>((i * 37) % 1280), static_cast<float>((i * 53) % 720));
        s->setRotation(static_cast<float>(i % 360));
        s->setScale(0.5f + static_cast<float>(i % 10) * 0.1f);
        scene->addChild(s);
    }
    return scene;
}

void BM_VisitAndBatch1000Sprites(benchmark::State& state) {
    Scene* scene = makeSpriteScene(1000);
    scene->retain();
    timeVisitAndBatch(state, scene);
    scene->release();
}
BENCHMARK(BM_VisitAndBatch1000Sprites)->Unit(benchmark::kMicrosecond);

void BM_Frame1000SpritesWithGL(benchmark::State& state) { timeFramesWithGL(state, makeSpriteScene(1000)); }
BENCHMARK(BM_Frame1000SpritesWithGL)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksHeadless(argc, argv); }
