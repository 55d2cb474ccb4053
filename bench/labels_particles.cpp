// A menu screen of 40 labels and a 350-particle explosion: CPU time per frame of the visit and batching
// alone, and of the whole frame with GL (llvmpipe here: GL time is software rendering), the draw calls
// per frame, and the glyphs rasterised and atlas uploads while the frames ran (both must stay 0).
//   build/release/bench/bench_labels_particles
//
// Figures (release build, 15-core machine shared with other builds, llvmpipe, median of 3):
//   visit + batching, 40 labels + 1 text box     2.7 us CPU   41 commands, 0 glyphs rasterised, 0 uploads
//   whole frame with GL, same screen          2 760 us CPU   41 draw calls (one per label), 1 960 vertices
//   time label with a new text every frame       0.7 us CPU   0 glyphs rasterised after the first digits
//   update + visit, 350 particles               19.6 us CPU   1 command
//   whole frame with GL, 350 particles            945 us CPU   1 draw call, 1 400 vertices

#include <benchmark/benchmark.h>

#include "HeadlessBenchmarks.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/particles/ParticleExplosion.h"
#include "engine/platform/GLView.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"

using namespace engine;

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Sizes and texts as the menus use them: titles, captions, names, times, page numbers.
Scene* makeLabelScene() {
    static const float sizes[] = {20, 25, 30, 35, 40, 50};
    static const char* const texts[] = {"Stufe 3 \xE2\x80\x93 Gr\xC3\xBCne Wiese",
                                        "12.34",
                                        "2 / 5",
                                        "Play",
                                        "Ren\xC3\xA9"
                                        "e M\xC3\xBCller",
                                        "Neuer Rekord!",
                                        "Eigene Bestzeit",
                                        "Mit Freunden verbinden"};
    Scene* scene = Scene::create();
    for (int i = 0; i < 40; ++i) {
        Label* label = Label::createWithTTF(texts[i % 8], kFont, sizes[i % 6]);
        label->setPosition(static_cast<float>(80 + (i % 5) * 280), static_cast<float>(40 + (i / 5) * 85));
        label->setColor(Color3B(static_cast<uint8_t>(40 * (i % 6)), 120, 200));
        scene->addChild(label);
    }
    // A text box with wrapped, centred lines, as the help screens show them.
    scene->addChild(Label::createWithTTF("Tippe oben, um nach links zu lenken, und unten, um nach rechts zu lenken.",
                                         kFont, 25, Size(410, 0), TextHAlignment::CENTER));
    return scene;
}

Scene* makeParticleScene(ParticleSystem*& system) {
    Scene* scene = Scene::create();
    // The crash explosion, kept emitting so that all 350 particles are alive in every frame.
    ParticleExplosion* explosion = ParticleExplosion::createWithTotalParticles(350);
    explosion->setDuration(ParticleConfig::DURATION_INFINITY);
    explosion->setSpeed(500);
    explosion->setLife(0.6f);
    explosion->setLifeVar(0.2f);
    explosion->setPosition(640, 360);
    scene->addChild(explosion);
    for (int i = 0; i < 120; ++i) explosion->update(1.f / 60);
    system = explosion;
    return scene;
}

struct GlyphCounters {
    uint64_t rasterised = FontAtlas::rasterisedGlyphCount();
    uint64_t uploads = FontAtlas::textureUploadCount();
    void report(benchmark::State& state) const {
        state.counters["glyphs_rasterised"] = static_cast<double>(FontAtlas::rasterisedGlyphCount() - rasterised);
        state.counters["atlas_uploads"] = static_cast<double>(FontAtlas::textureUploadCount() - uploads);
    }
};

void BM_VisitAndBatch40Labels(benchmark::State& state) {
    Scene* scene = makeLabelScene();
    scene->retain();
    Renderer* renderer = Director::getInstance()->getRenderer();
    scene->visit(renderer, Mat4::IDENTITY, 0);  // the first visit uploads the atlases
    renderer->clean();
    GlyphCounters counters;
    timeVisitAndBatch(state, scene);
    counters.report(state);
    scene->release();
}
BENCHMARK(BM_VisitAndBatch40Labels)->Unit(benchmark::kMicrosecond);

void BM_Frame40LabelsWithGL(benchmark::State& state) {
    Scene* scene = makeLabelScene();
    Director* director = Director::getInstance();
    director->replaceScene(scene);
    director->mainLoop();
    Renderer* renderer = director->getRenderer();
    GlyphCounters counters;
    for (auto _ : state) {
        scene->setPositionX(scene->getPositionX() == 0 ? 1.f : 0.f);
        director->drawScene();
        renderer->finish();
    }
    state.counters["draw_calls"] = renderer->getDrawnBatches();
    state.counters["vertices"] = renderer->getDrawnVertices();
    counters.report(state);
}
BENCHMARK(BM_Frame40LabelsWithGL)->Unit(benchmark::kMicrosecond);

// The level clock: one label whose text changes every frame.
void BM_TimeLabelNewTextEveryFrame(benchmark::State& state) {
    Label* label = Label::createWithTTF("0.0", kFont, 50);
    label->retain();
    GlyphCounters counters;
    int frame = 0;
    char text[16];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(++frame) / 60);
        label->setString(text);
        benchmark::DoNotOptimize(label->getContentSize());
    }
    counters.report(state);
    label->release();
}
BENCHMARK(BM_TimeLabelNewTextEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_UpdateAndVisit350Particles(benchmark::State& state) {
    ParticleSystem* system = nullptr;
    Scene* scene = makeParticleScene(system);
    scene->retain();
    Renderer* renderer = Director::getInstance()->getRenderer();
    size_t commands = 0;
    for (auto _ : state) {
        system->update(1.f / 60);
        renderer->pushVisitArea(Rect(0, 0, 1280, 720));
        scene->visit(renderer, Mat4::IDENTITY, 0);
        renderer->popVisitArea();
        commands = renderer->queuedCommandCount();
        renderer->clean();
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["particles"] = system->getParticleCount();
    scene->release();
}
BENCHMARK(BM_UpdateAndVisit350Particles)->Unit(benchmark::kMicrosecond);

void BM_Frame350ParticlesWithGL(benchmark::State& state) {
    ParticleSystem* system = nullptr;
    Scene* scene = makeParticleScene(system);
    Director* director = Director::getInstance();
    director->replaceScene(scene);
    director->mainLoop();
    Renderer* renderer = director->getRenderer();
    for (auto _ : state) {
        system->update(1.f / 60);
        director->drawScene();
        renderer->finish();
    }
    state.counters["draw_calls"] = renderer->getDrawnBatches();
    state.counters["vertices"] = renderer->getDrawnVertices();
    state.counters["particles"] = system->getParticleCount();
}
BENCHMARK(BM_Frame350ParticlesWithGL)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksHeadless(argc, argv); }
