// A run with a fixed frame time and seed repeats exactly: the level driver plays a shipped level twice
// and every frame queues the same drawing, and the ghost documents are the same bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/DriverSession.h"
#include "driver/LevelDriver.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "support/TestSupport.h"

namespace {

constexpr float FRAME = 1.f / 60.f;

struct DrivenRun {
    DriveResult result;
    std::vector<uint64_t> frames;  // the checksum of what every frame queued for drawing
};

// Level 1-1 driven by the racing preset from a fresh store, with the run seeded by `seed`.
DrivenRun drive(long seed) {
    engine::UserDefault::destroyInstance();
    engine::UserDefault::setDataDirectory(engine::test::makeTempDir("determinism-" + std::to_string(seed)));
    engine::seedRandom(seed);
    DrivenRun run;
    DriverSession session;
    std::string error;
    EXPECT_TRUE(session.open(0, 0, 0, "", error)) << error;
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();
    run.result = session.drive(*findDriverPreset("racing"), FRAME, 60.f, [&](long) {
        renderer->pushVisitArea(engine::Rect(engine::Vec2::ZERO, director->getVisibleSize()));
        director->getRunningScene()->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->popVisitArea();
        run.frames.push_back(renderer->queuedChecksum());
        renderer->clean();
    });
    engine::AutoreleasePool::current().clear();
    engine::UserDefault::destroyInstance();
    return run;
}

TEST(Determinism, TheSameSeedAndFrameTimePlayAShippedLevelTheSameTwice) {
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    engine::setMessageBoxesHeadless(true);
    // What a process makes once is made by a first run, so that the two compared start from the same
    // state, as two launches of the game do: the shared background (its dots come from the generator)
    // and the glyphs of the time label (their place in the atlas decides their texture coordinates).
    drive(7);
    const DrivenRun first = drive(7);
    const DrivenRun second = drive(7);
    ASSERT_TRUE(first.result.finished) << first.result.describe();
    ASSERT_TRUE(second.result.finished) << second.result.describe();
    EXPECT_EQ(first.result.time, second.result.time);
    EXPECT_EQ(first.result.frames, second.result.frames);
    EXPECT_EQ(first.result.ghost, second.result.ghost);  // byte for byte
    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (size_t i = 0; i < first.frames.size(); ++i) ASSERT_EQ(first.frames[i], second.frames[i]) << "frame " << i;

    // The checksums see what the seed decides (the run's colours, the boost particles): another
    // seed draws other frames.
    const DrivenRun other = drive(8);
    ASSERT_FALSE(other.frames.empty());
    EXPECT_NE(other.frames.front(), first.frames.front());
}

}  // namespace
