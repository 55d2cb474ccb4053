/*
 * Drives particle systems with hand-chosen time steps and checks how many particles live, where
 * they stand and what colour and texture part they show. The flow is the same in most tests: build
 * a system, call update() with fixed steps, then read the particle count, or queue a draw and read
 * the quads. Quads are read only after a draw, so tests of places and colours call drawOnce()
 * first. Tests that draw or load textures need a headless GL context and stop at once without one.
 * The systems share the Director's renderer and the autorelease pool, which the fixture empties
 * after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/particles/ParticleExplosion.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "support/TestSupport.h"

namespace engine {
namespace {

// 0.25 s frames and whole-number rates keep every count exact.
constexpr float kFrame = 0.25f;

// With life and rate fixed, the expected counts follow by arithmetic: rate × frame time are born
// per frame, and rate × life live at once unless the total caps them. Duration, speed and position
// keep their defaults until a test sets them.
ParticleSystem* steadySystem(int total, float life, float rate) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(total);
    system->setLife(life);
    system->setEmissionRate(rate);
    system->setStartSize(8);
    return system;
}

// The count is taken after each update, so counts[0] already holds the particles born in the first
// frame.
std::vector<int> countsOver(ParticleSystem* system, int frames) {
    std::vector<int> counts;
    for (int i = 0; i < frames; ++i) {
        system->update(kFrame);
        counts.push_back(system->getParticleCount());
    }
    return counts;
}

// The midpoint of two opposite corners is the centre even when the quad is rotated, so tests can
// use it as the particle's place.
Vec2 quadCentre(const V3F_C4B_T2F_Quad& q) {
    return Vec2((q.tl.vertices.x + q.br.vertices.x) / 2, (q.tl.vertices.y + q.br.vertices.y) / 2);
}

class ParticleSystemTest : public testing::Test {
protected:
    void TearDown() override {
        // Commands are dropped before the pool is cleared, so none stays queued for an object that
        // the clearing releases.
        Director::getInstance()->getRenderer()->clean();
        AutoreleasePool::current().clear();
    }
    // Queues the system's quads (and drops the command again); the quads are in its own space.
    static void drawOnce(ParticleSystem* system) {
        Renderer* renderer = Director::getInstance()->getRenderer();
        // The quads are read back through getQuads() after this call; nothing needs to reach the
        // screen, so the queue is cleaned instead of rendered.
        system->draw(renderer, system->getNodeToWorldTransform(), 0);
        renderer->clean();
    }
};

TEST_F(ParticleSystemTest, CountsOverTimeWithResetAndStop) {
    // 20 per second × 0.25 s gives 5 births a frame, and a life of 1 s spans four frames, so 20
    // live at once, well below the total of 50.
    ParticleSystem* system = steadySystem(50, 1.f, 20.f);
    EXPECT_TRUE(system->isActive());
    // Five per frame; from the fifth frame on as many die as are born: rate × life stay alive.
    EXPECT_EQ(countsOver(system, 6), (std::vector<int>{5, 10, 15, 20, 20, 20}));

    // Stopping ends the births only. The 20 living particles stay and die in the batches of five
    // in which they were born.
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(countsOver(system, 5), (std::vector<int>{15, 10, 5, 0, 0}));

    // Updating a stopped and empty system must not keep it from starting again with the reset that
    // follows.
    system->update(kFrame);
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0);
    // Counting starts from nothing again, with the same five per frame as in a new system.
    EXPECT_EQ(countsOver(system, 2), (std::vector<int>{5, 10}));
    system->resetSystem();  // a reset removes the living particles too
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, DurationEndsEmission) {
    ParticleSystem* system = steadySystem(50, 1.f, 20.f);
    // Half a second covers two frames of births, so 10 particles in all.
    system->setDuration(0.5f);
    // The batch of frame 1 is gone in frame 5 and that of frame 2 in frame 6. The system outlives
    // its emission by one particle life.
    EXPECT_EQ(countsOver(system, 6), (std::vector<int>{5, 10, 10, 10, 5, 0}));
    EXPECT_FALSE(system->isActive());
}

TEST_F(ParticleSystemTest, NeverMoreThanTheTotal) {
    ParticleSystem* system = steadySystem(8, 1.f, 20.f);
    std::vector<int> counts = countsOver(system, 12);
    // Five more would make 10 in the second frame; the total cuts that to 8.
    EXPECT_EQ(counts[1], 8);
    for (int c : counts) EXPECT_LE(c, 8);
    // Lowering the total drops surplus living particles at once, without waiting for an update.
    system->setTotalParticles(3);
    EXPECT_EQ(system->getParticleCount(), 3);
}

// No rate is set here, so it has to follow from total and life, and to follow a life that is
// changed after creation.
TEST_F(ParticleSystemTest, DefaultRateKeepsTheSystemFull) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(40);
    system->setLife(2.f);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 20.f);  // total / life
    // 16 frames are 4 s, two whole lives. Ten particles short of this, a rate that is slightly too
    // low would show as a count below 40.
    countsOver(system, 16);
    EXPECT_EQ(system->getParticleCount(), 40);
}

TEST_F(ParticleSystemTest, ZeroOrNegativeFrameTimesChangeNothing) {
    ParticleSystem* system = steadySystem(50, 1.f, 20.f);
    system->update(0.f);
    system->update(-1.f);
    // NaN compares false with everything, so a plain "not above zero" test written as dt <= 0
    // would let it through and spoil the elapsed time.
    system->update(std::nanf(""));
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.f);
}

// Removal has to wait for two things: the emission has ended and the last particle is dead.
TEST_F(ParticleSystemTest, AutoRemoveOnFinish) {
    Node* parent = Node::create();
    ParticleSystem* system = steadySystem(10, 0.5f, 20.f);
    // One frame of emission: five particles, each living for two more frames.
    system->setDuration(0.25f);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    system->update(kFrame);
    // Emission is over by now, but the five particles still live, so the system must stay in its
    // parent.
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    system->update(kFrame);
    system->update(kFrame);
    // The particles born in the first update have died by the third, which takes the system out of
    // its parent. The test does not touch the system after that.
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(ParticleSystemTest, SameSeedSameParticlesAndTheGameGeneratorIsUntouched) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    srand48(1234);
    // This is the first number the C library's generator gives after seeding with 1234. The draw
    // moves the generator on, hence the second seeding below.
    const long expected = lrand48();
    srand48(1234);
    std::vector<std::vector<V3F_C4B_T2F_Quad>> runs;
    for (int run = 0; run < 2; ++run) {
        ParticleSystem* system = steadySystem(100, 2.f, 40.f);
        // The fixed seed is set before the first update, because the birth of a particle is where
        // the variances draw their random numbers.
        system->setRandomSeed(99);
        system->setSpeed(100);
        system->setSpeedVar(50);
        // 180 either way covers the full circle, so the directions differ as well as the speeds.
        system->setAngleVar(180);
        system->setStartSizeVar(4);
        system->setStartColorVar(Color4F(0.5f, 0.5f, 0.5f, 0));
        countsOver(system, 4);
        drawOnce(system);
        runs.push_back(system->getQuads());
    }
    // 40 per second × 0.25 s × 4 frames. With a life of 2 s none has died after 1 s, so both runs
    // compare the full set.
    ASSERT_EQ(runs[0].size(), 40u);
    ASSERT_EQ(runs[1].size(), runs[0].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        // Exact equality is right here: the same seed and the same steps repeat the same float
        // operations.
        EXPECT_EQ(quadCentre(runs[0][i]), quadCentre(runs[1][i]));
        EXPECT_EQ(runs[0][i].tl.colors, runs[1][i].tl.colors);
    }
    // Spread out: the particles are not all in one place.
    EXPECT_NE(quadCentre(runs[0][0]), quadCentre(runs[0][1]));
    // The next number is still the first one after seeding, so neither system drew from this
    // generator.
    EXPECT_EQ(lrand48(), expected);
}

TEST_F(ParticleSystemTest, SystemsTakeTheirSeedsFromTheRunsSeedAndTheirOrder) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    // Two systems made after seeding with `seed`: their first particles' places.
    auto firstParticles = [&](long seed) {
        // Reseeding puts the engine's own generator back to a known start. The systems made below
        // get no seed of their own from the test.
        seedRandom(seed);
        std::vector<Vec2> places;
        // The two systems have the same settings, so only their seeds can set their particles
        // apart.
        for (int i = 0; i < 2; ++i) {
            ParticleSystem* system = steadySystem(100, 2.f, 40.f);
            system->setSpeed(100);
            system->setSpeedVar(50);
            system->setAngleVar(180);
            countsOver(system, 4);
            drawOnce(system);
            // One particle per system is enough, since its place depends on its random speed and
            // angle.
            places.push_back(quadCentre(system->getQuads()[0]));
        }
        return places;
    };
    const std::vector<Vec2> first = firstParticles(5);
    EXPECT_EQ(firstParticles(5), first);        // the same seed: the same particles
    EXPECT_NE(first[0], first[1]);              // the second system has a seed of its own
    EXPECT_NE(firstParticles(6)[0], first[0]);  // another seed: other particles
}

TEST_F(ParticleSystemTest, GravityRadiusAndColourOverLife) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    // 1/64 is exact in binary, so 64 steps add up to exactly one second without rounding drift.
    const float dt = 1.f / 64;
    // Gravity mode: one particle at rest, falling for one second.
    ParticleSystem* falling = steadySystem(1, 10.f, 1000.f);
    falling->setGravity(Vec2(0, -100));
    // The first update only gives birth to the particle; the 64 updates after it are the ones that
    // move it. The high rate makes sure of a birth in this one step: 1000 / 64 is about 15, cut to
    // the total of 1.
    falling->update(dt);
    for (int i = 0; i < 64; ++i) falling->update(dt);
    drawOnce(falling);
    ASSERT_EQ(falling->getQuads().size(), 1u);
    // Each step adds to the speed first, then moves: 100 × dt² × 64 × 65 / 2.
    EXPECT_NEAR(quadCentre(falling->getQuads()[0]).y, -50.78f, 0.05f);

    // Radius mode: from radius 100 towards 0 in one second, turning 90° per second.
    ParticleSystem* circling = steadySystem(1, 1.f, 1000.f);
    circling->setEmitterMode(ParticleEmitterMode::RADIUS);
    circling->setStartRadius(100);
    circling->setEndRadius(0);
    circling->setRotatePerSecond(90);
    circling->setStartColor(Color4F(1, 0, 0, 1));
    circling->setEndColor(Color4F(0, 0, 1, 0));
    circling->update(dt);
    // 32 steps of 1/64 s are 0.5 s: the radius goes from 100 to 50 and the angle from 0° to 45°.
    for (int i = 0; i < 32; ++i) circling->update(dt);  // half its life
    drawOnce(circling);
    ASSERT_EQ(circling->getQuads().size(), 1u);
    Vec2 centre = quadCentre(circling->getQuads()[0]);
    EXPECT_NEAR(centre.length(), 50.f, 0.5f);
    // 57.29578 is 180 / π, which turns radians into degrees.
    EXPECT_NEAR(std::atan2(centre.y, centre.x) * 57.29578f, 45.f, 0.5f);
    // Half-way colour, premultiplied for the default (premultiplied) texture.
    Color4B c = circling->getQuads()[0].tl.colors;
    // Half-way between the two colours lies (0.5, 0, 0.5, 0.5). Alpha gives 0.5 × 255, about 128;
    // red and blue are also multiplied by alpha, 0.5 × 0.5 × 255, about 64.
    EXPECT_NEAR(c.a, 128, 1);
    EXPECT_NEAR(c.r, 64, 2);
    EXPECT_NEAR(c.b, 64, 2);
    EXPECT_EQ(c.g, 0);
}

TEST_F(ParticleSystemTest, PositionTypes) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    // The two columns tell the three types apart: FREE follows neither node, RELATIVE only the
    // parent, GROUPED both.
    struct Case {
        ParticlePositionType type;
        Vec2 afterEmitterMoves;  // the particle in the scene after the emitter moves by (100, 0)
        Vec2 afterParentMoves;   // ... and then the parent by (0, 50)
    };
    const std::vector<Case> cases = {
        {ParticlePositionType::FREE, Vec2(10, 20), Vec2(10, 20)},
        {ParticlePositionType::RELATIVE, Vec2(10, 20), Vec2(10, 70)},
        {ParticlePositionType::GROUPED, Vec2(110, 20), Vec2(110, 70)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Node* parent = Node::create();
        parent->setPosition(10, 20);
        ParticleSystem* system = steadySystem(1, 10.f, 1000.f);
        system->setPositionType(c.type);
        parent->addChild(system);
        // A single update gives birth to the particle, and none follows. Any later change of its
        // place therefore comes from the nodes that moved, not from time.
        system->update(1.f / 64);
        auto particleInScene = [&] {
            // Each look needs a new draw, because the quad itself changes when a node moves. For
            // FREE, with the emitter 100 further right, the quad's centre must become (-100, 0) so
            // that the world transform (110, 20) still puts it at (10, 20).
            drawOnce(system);
            return system->getNodeToWorldTransform().transformPoint(quadCentre(system->getQuads().at(0)));
        };
        EXPECT_EQ(particleInScene(), Vec2(10, 20));
        system->setPosition(100, 0);
        EXPECT_EQ(particleInScene(), c.afterEmitterMoves);
        // The parent goes up by 50 while the emitter keeps its offset of (100, 0) within it.
        parent->setPosition(10, 70);
        EXPECT_EQ(particleInScene(), c.afterParentMoves);
    }
}

TEST_F(ParticleSystemTest, ExplosionPresetAsTheCrashUsesIt) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    ParticleExplosion* explosion = ParticleExplosion::createWithTotalParticles(350);
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->getTotalParticles(), 350);
    EXPECT_FLOAT_EQ(explosion->getDuration(), 0.1f);
    EXPECT_FLOAT_EQ(explosion->getAngleVar(), 360.f);
    // With the preset's own settings every particle is out within its duration.
    for (int i = 0; i < 7; ++i) explosion->update(1.f / 60);
    EXPECT_EQ(explosion->getParticleCount(), 350);
    EXPECT_FALSE(explosion->isActive());

    // The crash's settings: fast and short-lived; stopped until the crash fires it.
    explosion = ParticleExplosion::createWithTotalParticles(350);
    explosion->setStartColorVar(Color4F(0.2f, 0.2f, 0.2f, 0));
    explosion->setEndColorVar(Color4F(0.2f, 0.2f, 0.2f, 0));
    explosion->setSpeed(500);
    explosion->setDuration(0.2f);
    explosion->setLife(0.15f);
    explosion->setLifeVar(0.2f);
    // Stopped before the first update, so the half second below must give birth to nothing.
    explosion->stopSystem();
    explosion->update(0.5f);
    EXPECT_EQ(explosion->getParticleCount(), 0);
    // The colour is set while the system is stopped, and the reset then fires it with that colour.
    explosion->setStartColor(Color4F(0.2f, 0.6f, 1.f, 1.f));
    explosion->setEndColor(Color4F(0.2f, 0.6f, 1.f, 1.f));
    explosion->resetSystem();
    // Lives range from below zero (0.15 - 0.2) up to 0.35 s, so some particles die while others
    // are still being born. The test therefore keeps the peak count and does not ask for all 350.
    int most = 0;
    for (int i = 0; i < 12; ++i) {  // 0.2 s
        explosion->update(1.f / 60);
        most = std::max(most, explosion->getParticleCount());
    }
    EXPECT_GT(most, 150);
    EXPECT_FALSE(explosion->isActive());
    drawOnce(explosion);
    float farthest = 0;
    // The quads are in the system's own space, so the length of a centre is its distance from the
    // emitter. At 500 units per second, 50 units take 0.1 s.
    for (const auto& q : explosion->getQuads()) farthest = std::max(farthest, quadCentre(q).length());
    EXPECT_GT(farthest, 50.f);                                 // 500 units per second
    // 30 frames are 0.5 s, longer than the longest life.
    for (int i = 0; i < 30; ++i) explosion->update(1.f / 60);  // life 0.35 s at most
    EXPECT_EQ(explosion->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, AllParticlesAreOneDrawCall) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    ParticleExplosion* explosion = ParticleExplosion::createWithTotalParticles(350);
    // The middle of a 1280 × 720 area, so that the particles lie within the visited window.
    explosion->setPosition(640, 360);
    for (int i = 0; i < 7; ++i) explosion->update(1.f / 60);
    ASSERT_EQ(explosion->getParticleCount(), 350);
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    // Earlier drawing must not count towards the batch and vertex numbers read at the end.
    renderer->resetStats();
    // The test calls visit() and render() itself, so it also sets up the projection and the
    // visible area by hand.
    renderer->setProjection(director->getProjection());
    renderer->pushVisitArea(Rect(Vec2::ZERO, director->getWinSize()));
    explosion->visit(renderer, Mat4::IDENTITY, 0);
    renderer->popVisitArea();
    // visit() only queues the quads; the counters are read after render() has drawn them.
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // Four vertices for each of the 350 quads, 1400 in all, so one batch holds every particle.
    EXPECT_EQ(renderer->getDrawnVertices(), 350u * 4);
}

TEST_F(ParticleSystemTest, ReadsAParticleFileWithItsTexture) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    const std::string dir = test::makeTempDir("particles");
    Image dot;
    // 2 × 2 pixels of 4 bytes each make 16 bytes, all 255: opaque white.
    dot.initWithPixels(2, 2, std::vector<uint8_t>(16, 255));
    // The picture lies in the same folder as the particle file, which names it without a path.
    ASSERT_TRUE(dot.saveToPNG(dir + "/dot.png"));
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded. It gives no emission rate.
    std::ofstream(dir + "/boost.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>30</integer>
<key>duration</key><real>-1</real>
<key>emitterType</key><integer>0</integer>
<key>particleLifespan</key><real>0.5</real>
<key>particleLifespanVariance</key><real>0</real>
<key>angle</key><real>180</real>
<key>speed</key><real>40</real>
<key>startParticleSize</key><real>12</real>
<key>finishParticleSize</key><real>2</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.5</real>
<key>startColorBlue</key><real>0</real><key>startColorAlpha</key><real>1</real>
<key>finishColorAlpha</key><real>0</real>
<key>blendFuncSource</key><integer>770</integer>
<key>blendFuncDestination</key><integer>1</integer>
<key>textureFileName</key><string>dot.png</string>
</dict></plist>)";
    ParticleSystem* system = ParticleSystem::create(dir + "/boost.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 30);
    // Derived from the file's own values: 30 particles / 0.5 s.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 60.f);
    EXPECT_FLOAT_EQ(system->getSpeed(), 40.f);
    // The factor pair 770 and 1 in the file must come out as this blend function.
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ADDITIVE);
    ASSERT_NE(system->getTexture(), nullptr);  // found next to the particle file
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 2);
    EXPECT_FLOAT_EQ(system->getStartColor().g, 0.5f);

    EXPECT_EQ(ParticleSystem::create(dir + "/missing.plist"), nullptr);
    // The text ends in the middle of the dictionary, so no system may come from it, not even one
    // with default values.
    std::ofstream(dir + "/broken.plist") << "<plist><dict><key>maxParticles</key>";
    EXPECT_EQ(ParticleSystem::create(dir + "/broken.plist"), nullptr);
}

TEST_F(ParticleSystemTest, ShippedBoostParticlesStartAndStopWithTheBoost) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    ParticleSystem* boost = ParticleSystem::create("Textures/Player/Boosts/boostparticle.plist");
    ASSERT_NE(boost, nullptr);
    ASSERT_NE(boost->getTexture(), nullptr);
    // The texture is found in the particle file's own folder and keeps the relative path under
    // which it was loaded.
    EXPECT_EQ(boost->getTexture()->getPath(), "Textures/Player/Boosts/boostparticle.png");
    EXPECT_EQ(boost->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    boost->stopSystem();  // the player emits only while boosting
    boost->update(1.f / 60);
    EXPECT_EQ(boost->getParticleCount(), 0);
    // The reset doubles as the start: it makes a stopped system emit again.
    boost->resetSystem();
    for (int i = 0; i < 60; ++i) boost->update(1.f / 60);
    // The shipped file may be tuned later, so the test asks for a range and not for an exact
    // count.
    EXPECT_GT(boost->getParticleCount(), 20);
    EXPECT_LE(boost->getParticleCount(), boost->getTotalParticles());
    boost->stopSystem();
    for (int i = 0; i < 30; ++i) boost->update(1.f / 60);  // longer than any particle lives
    EXPECT_EQ(boost->getParticleCount(), 0);
}

// A file with odd values still loads; each such value is replaced by a usable one. Only text that
// is not a particle dictionary at all is refused.
TEST(ParticleConfig, SenselessValuesAreReplaced) {
    auto parse = [](const std::string& body, ParticleConfig& config) {
        std::string error;
        return parseParticleConfig("<plist><dict>" + body + "</dict></plist>", config, error);
    };
    struct Case {
        std::string body;
        // Each case carries its own check, since each looks at a different field of the result.
        std::function<bool(const ParticleConfig&)> holds;
    };
    // Counts and colours are cut to their range (-5 becomes 0, red 7 becomes 1), and other
    // senseless values get a stand-by: a duration of -3 means endless, a NaN life 0. One unknown
    // blend factor discards the pair. In the last case 10 / 0 would be an infinite rate, so the
    // rate becomes 0.
    const std::vector<Case> cases = {
        {"<key>maxParticles</key><integer>-5</integer>", [](auto& c) { return c.totalParticles == 0; }},
        {"<key>maxParticles</key><integer>999999999</integer>",
         [](auto& c) { return c.totalParticles == ParticleConfig::MAX_TOTAL_PARTICLES; }},
        {"<key>duration</key><real>-3</real>", [](auto& c) { return c.duration == ParticleConfig::DURATION_INFINITY; }},
        {"<key>particleLifespan</key><string>nan</string>", [](auto& c) { return c.life == 0.f; }},
        {"<key>speed</key><real>1e300</real>", [](auto& c) { return std::isfinite(c.speed); }},
        {"<key>startColorRed</key><real>7</real>", [](auto& c) { return c.startColor.r == 1.f; }},
        {"<key>blendFuncSource</key><integer>12345</integer><key>blendFuncDestination</key><integer>1</integer>",
         [](auto& c) { return !c.hasBlendFunc; }},
        {"<key>emitterType</key><integer>1</integer><key>maxRadius</key><real>80</real>",
         [](auto& c) { return c.emitterMode == ParticleEmitterMode::RADIUS && c.startRadius == 80.f; }},
        {"<key>maxParticles</key><integer>10</integer><key>particleLifespan</key><real>0</real>",
         [](auto& c) { return c.effectiveEmissionRate() == 0.f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new config for each case, so that no value from the case before can satisfy the check.
        ParticleConfig config;
        ASSERT_TRUE(parse(c.body, config));
        EXPECT_TRUE(c.holds(config));
    }
    ParticleConfig config;
    std::string error;
    // Well-formed, but the top element is an array where a dictionary is needed.
    EXPECT_FALSE(parseParticleConfig("<plist><array/></plist>", config, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(parseParticleConfig("not a plist", config, error));
}

TEST_F(ParticleSystemTest, ATextureRectShowsThatPartOfTheTextureAndANewTextureTheWholeOfIt) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    auto* texture = Texture2D::createEmpty(Texture2D::PixelFormat::RGBA8888, 64, 32);
    ASSERT_NE(texture, nullptr);
    ParticleSystem* system = steadySystem(1, 10.f, 1000.f);
    system->setTexture(texture);
    // The rect comes after the texture, because setting a texture puts the rect back to the whole
    // of it.
    system->setTextureRect(Rect(16, 8, 32, 16));
    system->update(kFrame);
    drawOnce(system);
    ASSERT_EQ(system->getQuads().size(), 1u);
    const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
    // Pixels divided by the texture's size: 16 / 64 and 8 / 32 give 0.25, (16 + 32) / 64 and (8 +
    // 16) / 32 give 0.75. v grows downwards, so the top corners have the smaller one.
    EXPECT_FLOAT_EQ(quad.tl.u, 0.25f);
    EXPECT_FLOAT_EQ(quad.tl.v, 0.25f);
    EXPECT_FLOAT_EQ(quad.br.u, 0.75f);
    EXPECT_FLOAT_EQ(quad.br.v, 0.75f);
    EXPECT_FLOAT_EQ(quad.bl.u, 0.25f);
    EXPECT_FLOAT_EQ(quad.bl.v, 0.75f);
    EXPECT_FLOAT_EQ(quad.tr.u, 0.75f);
    EXPECT_FLOAT_EQ(quad.tr.v, 0.25f);

    // The rect belonged to the other texture.
    system->setTexture(Texture2D::createEmpty(Texture2D::PixelFormat::RGBA8888, 8, 8));
    // There is no update in between: the particle that already lives must show the new texture's
    // coordinates at the next draw.
    drawOnce(system);
    ASSERT_EQ(system->getQuads().size(), 1u);
    EXPECT_FLOAT_EQ(system->getQuads()[0].tl.u, 0.f);
    EXPECT_FLOAT_EQ(system->getQuads()[0].br.v, 1.f);
}

}  // namespace
}  // namespace engine
