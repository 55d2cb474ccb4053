/*
 * Replays written ghost documents and checks where the ghost stands, how it turns, when it boosts
 * and how it ends; the trail of stamps is tested at the end. Two clocks are kept apart: direct
 * calls to update advance the replay, while steps runs the scene, which drives the closing glide,
 * the particles and the fading stamps but not the replay. A ghost is given its document, start
 * time and finish point together, and it catches up to the start time during init, before a test
 * sees it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "game/SceneFixture.h"
#include "ghost/Ghost.h"
#include "ghost/GhostDocument.h"
#include "ghost/GhostTrail.h"

namespace {

using engine::Vec2;

// Where the glide ends after a recording is used up. The straight runs stay at y 0, so arriving
// here shows that the glide did it and not the replay.
const Vec2 FINISH(900.f, 50.f);

// Samples at the given times with the given x (y 0, rotation 0, no boost).
std::string straightRun(const std::vector<float>& times, const std::vector<float>& xs) {
    std::vector<GhostPosition> samples;
    // Indexes both lists by the length of times, so xs needs at least as many entries.
    for (size_t i = 0; i < times.size(); ++i) samples.emplace_back(times[i], xs[i], 0.f, 0.f, false);
    return writeGhostDocument(samples);
}

// Records every frame time the ghost is updated with, its own catch-up included.
class CountingGhost : public Ghost {
public:
    // The catch-up in init calls update virtually, so its steps land here too. That is why the
    // tests build this class with new and call init themselves: Ghost::create would make a plain
    // Ghost.
    void update(float dt) override {
        frameTimes.push_back(dt);
        Ghost::update(dt);
    }
    std::vector<float> frameTimes;
};

class GhostTest : public gametest::SceneFixture {
protected:
    // Gives null for a refused document. Otherwise the ghost is in the scene, and the pointer
    // handed back is for use while it stays there.
    Ghost* addGhost(const std::string& document, float startTime = 0.f) {
        Ghost* ghost = Ghost::create(document, startTime, FINISH);
        if (ghost) scene()->addChild(ghost, 3, "ghost");
        return ghost;
    }
};

TEST_F(GhostTest, ReplaysTheThreeSampleRunFrameByFrame) {
    Ghost* ghost = addGhost(straightRun({0.f, 0.25f, 0.5f}, {0.f, 10.f, 20.f}));
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->getPosition(), Vec2(0.f, 0.f));
    // A sixteenth of a second is exact in binary, as are the sample times, so four frames fill the
    // first segment without rounding: 10 units in 0.25 s make 2.5 units a frame. The fifth frame
    // is the first of the second segment.
    const float dt = 0.0625f;
    for (float expected : {2.5f, 5.f, 7.5f, 10.f, 12.5f}) {
        ghost->update(dt);
        EXPECT_FLOAT_EQ(ghost->getPositionX(), expected);
        EXPECT_TRUE(ghost->isActivated());
    }
    // Frame 6: the last sample is the target, so the recording is used up; the glide begins.
    ghost->update(dt);
    EXPECT_FALSE(ghost->isActivated());
    // The replay stops at 12.5, short of the last sample at 20; the glide covers the rest of the
    // way from here.
    EXPECT_FLOAT_EQ(ghost->getPositionX(), 12.5f);
    ghost->update(dt);  // nothing more happens by replay
    EXPECT_FLOAT_EQ(ghost->getPositionX(), 12.5f);
    // After 30 frames, half a second, the glide is still under way and the ghost partly shrunk;
    // after 65 frames, about 1.08 s, it has arrived and shrunk to nothing.
    steps(30, 1.f / 60.f);
    EXPECT_GT(ghost->getPositionX(), 12.5f);
    EXPECT_GT(ghost->getScale(), 0.f);
    EXPECT_LT(ghost->getScale(), 1.f);
    steps(35, 1.f / 60.f);
    EXPECT_EQ(ghost->getPosition(), FINISH);
    EXPECT_EQ(ghost->getScale(), 0.f);
}

TEST_F(GhostTest, TurnsTheShortWayRound) {
    struct Case {
        float from, to, turn;
    };
    // Whole turns between the two samples are no turn at all.
    const Case cases[] = {{170.f, -170.f, 20.f}, {-170.f, 170.f, -20.f}, {0.f, 180.f, -180.f},
                          {0.f, -180.f, -180.f}, {10.f, 40.f, 30.f},     {-90.f, 89.f, 179.f},
                          {10.f, 760.f, 30.f},   {0.f, -1070.f, 10.f},   {-3600.f, 3610.f, 10.f}};
    // The turn is the difference brought into the range from -180 up to but not including 180.
    // From 170 to -170 is -340, plus 360 makes 20; from 10 to 760 is 750, less two turns makes 30.
    // An exact half turn comes out as -180 whichever sign it had.
    for (const Case& c : cases) {
        // The third sample keeps the one at 0.5 s from being the last. A replay ends once its
        // target is the last sample, so with two samples the turn would be cut short.
        Ghost* ghost = addGhost(
            writeGhostDocument({GhostPosition(0.f, 0.f, 0.f, c.from, false), GhostPosition(0.5f, 0.f, 0.f, c.to, false),
                                GhostPosition(1.f, 0.f, 0.f, c.to, false)}));
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(ghost->getRotation(), c.from);
        for (int i = 0; i < 4; ++i) ghost->update(0.125f);
        // The rotation is not wrapped back: 170 turned by 20 reads 190, not -170.
        EXPECT_NEAR(ghost->getRotation(), c.from + c.turn, 1e-4f) << c.from << " to " << c.to;
        ghost->removeFromParent();
    }
}

TEST_F(GhostTest, ShowsTheBoostOfTheSampleItDrivesTowards) {
    std::vector<GhostPosition> samples;
    for (int i = 0; i < 6; ++i) {
        const auto f = static_cast<float>(i);
        samples.emplace_back(0.2f * f, 10.f * f, 0.f, 0.f, i == 3);
    }
    Ghost* ghost = addGhost(writeGhostDocument(samples));
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(ghost->getBoostParticles(), nullptr);
    EXPECT_FALSE(ghost->getBoostParticles()->isActive());
    std::vector<bool> shown;
    for (int frame = 0; frame < 10; ++frame) {
        // Two frames to a segment. A frame that lands on a sample still belongs to the segment
        // ending there, so frame 4 at 0.4 s shows no boost yet and frame 6 at 0.6 s still does.
        ghost->update(0.1f);
        shown.push_back(ghost->isBoosting());
        EXPECT_EQ(ghost->getBoostParticles()->isActive(), ghost->isBoosting()) << frame;
    }
    // Frames 5 and 6 (elapsed 0.5, 0.6) drive from sample 2 to sample 3.
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, true, true, false, false, false, false}));
}

TEST_F(GhostTest, CatchesUpInStepsOfAHundredth) {
    const std::string document = straightRun({0.f, 0.2f, 0.4f}, {0.f, 10.f, 20.f});
    auto* ghost = new CountingGhost();
    ASSERT_TRUE(ghost->init(document, 0.025f, FINISH));
    // A start time of 0.025 s is taken as 0.01, 0.01 and the rest. The rest comes from subtraction
    // in single precision, hence the tolerant comparison. At 50 units per second the ghost then
    // stands at 1.25.
    ASSERT_EQ(ghost->frameTimes.size(), 3u);
    EXPECT_EQ(ghost->frameTimes[0], 0.01f);
    EXPECT_EQ(ghost->frameTimes[1], 0.01f);
    EXPECT_FLOAT_EQ(ghost->frameTimes[2], 0.005f);
    EXPECT_FLOAT_EQ(ghost->getElapsed(), 0.025f);
    EXPECT_FLOAT_EQ(ghost->getPositionX(), 1.25f);
    EXPECT_FALSE(ghost->getBoostParticles()->isActive());
    // This ghost was not added to the scene, so the test deletes it itself.
    delete ghost;

    // Started at time 0 the last call gets 0 and changes nothing.
    auto* atStart = new CountingGhost();
    ASSERT_TRUE(atStart->init(document, 0.f, FINISH));
    EXPECT_EQ(atStart->frameTimes, std::vector<float>{0.f});
    EXPECT_EQ(atStart->getElapsed(), 0.f);
    EXPECT_EQ(atStart->getPosition(), Vec2(0.f, 0.f));
    delete atStart;
}

TEST_F(GhostTest, TheCatchUpEndsWithTheRecordingOrWhenItsStepsStopCounting) {
    auto* ghost = new CountingGhost();
    // The run lasts 0.4 s, at most about 40 steps of a hundredth, whereas stepping through the
    // full 100 s would take 10000. The bound of 50 shows that the loop ends with the recording.
    ASSERT_TRUE(ghost->init(straightRun({0.f, 0.2f, 0.4f}, {0.f, 10.f, 20.f}), 100.f, FINISH));
    EXPECT_FALSE(ghost->isActivated());
    EXPECT_LT(ghost->frameTimes.size(), 50u);
    delete ghost;
    // So large that taking a hundredth off changes nothing in single precision: no endless loop.
    auto* far = new CountingGhost();
    // Near 1e9 neighbouring floats lie 64 apart, so subtracting 0.01 gives the same number back.
    // The recording is a million seconds long, so its end would not stop such a loop soon either.
    ASSERT_TRUE(far->init(straightRun({0.f, 5e5f, 1e6f}, {0.f, 10.f, 20.f}), 1e9f, FINISH));
    EXPECT_LT(far->frameTimes.size(), 5u);
    EXPECT_TRUE(std::isfinite(far->getPositionX()));
    delete far;
}

TEST_F(GhostTest, LongFramesAdvanceOneSegmentEachAndFallBehind) {
    Ghost* ghost = addGhost(straightRun({0.f, 0.2f, 0.4f, 0.6f, 0.8f}, {0.f, 10.f, 20.f, 30.f, 40.f}));
    ASSERT_NE(ghost, nullptr);
    for (int frame = 1; frame <= 4; ++frame) {
        // The move is the speed of the segment times the frame time and does not stop at the
        // target: the second frame already passes the last x of 40, and the fourth ends at 100.
        ghost->update(0.5f);
        // Each frame covers 0.5 s of a 0.2 s segment: 25 units, one segment at a time.
        EXPECT_FLOAT_EQ(ghost->getPositionX(), 25.f * static_cast<float>(frame));
        EXPECT_TRUE(ghost->isActivated())
            << "still replaying a 0.8 s run after " << 0.5f * static_cast<float>(frame) << " s";
    }
    // Four frames have used up the four segments, so this one finds the last sample as its target
    // and ends the replay.
    ghost->update(0.5f);
    EXPECT_FALSE(ghost->isActivated());
}

TEST_F(GhostTest, NoFrameTimeMovesNothingAndASegmentOfNoTimeIsAJump) {
    Ghost* ghost = addGhost(straightRun({0.f, 0.f, 0.5f, 1.f}, {0.f, 10.f, 20.f, 30.f}));
    ASSERT_NE(ghost, nullptr);
    // A bad frame time must leave the elapsed time alone as well as the position: a NaN or
    // infinity added to it once would stay there for the rest of the run.
    for (float dt : {0.f, -0.1f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        ghost->update(dt);
        EXPECT_EQ(ghost->getPosition(), Vec2(0.f, 0.f));
        EXPECT_EQ(ghost->getRotation(), 0.f);
        EXPECT_EQ(ghost->getElapsed(), 0.f);
    }
    ghost->update(0.1f);  // into the segment of no duration: straight to its end
    EXPECT_EQ(ghost->getPosition(), Vec2(10.f, 0.f));
    ghost->update(0.1f);  // the next segment: 10 units in 0.5 s
    // From 10, a fifth of the segment's 10 units adds 2. The time of the jump frame is not driven
    // as well, or x would be 14.
    EXPECT_FLOAT_EQ(ghost->getPositionX(), 12.f);
    // y is the same at both ends of the segment without duration, so dividing by that duration
    // would be 0/0 and leave a NaN in the position.
    EXPECT_TRUE(std::isfinite(ghost->getPositionY()));

    // A recording whose first sample lies after the start waits there.
    Ghost* late = addGhost(straightRun({0.5f, 1.f, 1.5f}, {5.f, 10.f, 20.f}));
    ASSERT_NE(late, nullptr);
    late->update(0.1f);
    EXPECT_EQ(late->getPosition(), Vec2(5.f, 0.f));
}

TEST_F(GhostTest, SegmentsTooShortToDriveAreJumpsAndNothingOverflows) {
    // 1000 units in a microsecond, then in 1e-45 s: driven, either would have taken the ghost a billion
    // units or to infinity in one frame.
    for (float shortTime : {1e-6f, 1e-45f}) {
        Ghost* ghost = addGhost(writeGhostDocument({GhostPosition(0.f, 0.f, 0.f, 0.f, false),
                                                    GhostPosition(shortTime, 1000.f, -1000.f, 90.f, false),
                                                    GhostPosition(1.f, 1000.f, -1000.f, 90.f, false)}));
        ASSERT_NE(ghost, nullptr);
        ghost->update(1.f / 60.f);
        // Compared exactly, since a jump lands on the sample itself.
        EXPECT_EQ(ghost->getPosition(), Vec2(1000.f, -1000.f)) << shortTime;
        EXPECT_EQ(ghost->getRotation(), 90.f) << shortTime;
        ghost->removeFromParent();
    }
    // Samples at the bounds, frames of any length: every position stays finite.
    Ghost* far = addGhost(writeGhostDocument({GhostPosition(0.f, -1e6f, 1e6f, -1e6f, false),
                                              GhostPosition(0.001f, 1e6f, -1e6f, 1e6f, true),
                                              GhostPosition(1e6f, -1e6f, 1e6f, -1e6f, false)}));
    ASSERT_NE(far, nullptr);
    // The long segment covers 2e6 units in about 1e6 s, 2 units a second. At that speed a driven
    // frame of 3e38 s would pass the largest float, about 3.4e38.
    for (float dt : {0.5f, 1e30f, 3e38f, 1e-30f, 1e6f}) {
        far->update(dt);
        EXPECT_TRUE(std::isfinite(far->getPositionX()) && std::isfinite(far->getPositionY())) << dt;
        EXPECT_TRUE(std::isfinite(far->getRotation())) << dt;
    }
}

TEST_F(GhostTest, ResetReturnsToTheFirstSample) {
    Ghost* ghost = addGhost(writeGhostDocument(
        {GhostPosition(0.f, 120.f, 340.f, -90.f, false), GhostPosition(0.2f, 140.f, 340.f, -80.f, true)}));
    ASSERT_NE(ghost, nullptr);
    // Three frames are enough to use up a run of two samples and start the glide, which changes
    // the scale. So reset has more to put back here than the position and clock of the replay.
    ghost->update(0.1f);
    ghost->update(0.1f);
    ghost->update(0.1f);
    ASSERT_FALSE(ghost->isActivated());
    steps(20, 1.f / 60.f);  // part of the glide
    ghost->reset();
    EXPECT_TRUE(ghost->isActivated());
    EXPECT_EQ(ghost->getElapsed(), 0.f);
    EXPECT_EQ(ghost->getPosition(), Vec2(120.f, 340.f));
    EXPECT_EQ(ghost->getRotation(), -90.f);
    EXPECT_EQ(ghost->getScale(), 1.f);
    EXPECT_EQ(ghost->getBodySprite()->getOpacity(), Ghost::OPACITY);
    EXPECT_EQ(ghost->getColorSprite()->getOpacity(), Ghost::OPACITY);
    // The glide was stopped, and the replay runs again from the start.
    steps(60, 1.f / 60.f);
    EXPECT_EQ(ghost->getPosition(), Vec2(120.f, 340.f));
    ghost->update(0.1f);
    // Half of the 0.2 s segment from 120 to 140, just as in a first replay.
    EXPECT_FLOAT_EQ(ghost->getPositionX(), 130.f);
}

TEST_F(GhostTest, RejectedDocumentsMakeNoGhost) {
    // In order: no text, no list, an empty list, a text in place of a number, and times that run
    // backwards. The start time of 0.5 s means that a document let through would go straight into
    // the catch-up.
    for (const char* document : {"", "{}", "{\"ghost\":[]}", "{\"ghost\":[{\"t\":0,\"x\":\"a\",\"y\":0,\"r\":0}]}",
                                 "{\"ghost\":[{\"t\":1,\"x\":0,\"y\":0,\"r\":0},{\"t\":0,\"x\":0,\"y\":0,\"r\":0}]}"}) {
        EXPECT_EQ(Ghost::create(document, 0.5f, FINISH), nullptr) << document;
    }
}

TEST_F(GhostTest, LooksLikeTheDefaultFigureInItsColour) {
    // A skin equipped by the player does not change the ghost.
    GameConfiguration::get()->setPlayerItem({{"item_id", "3"},
                                             {"name", "n"},
                                             {"description", "d"},
                                             {"player", "Textures/Player/Players/cat.png"},
                                             {"color", "Textures/Player/Colors/cat.png"}});
    Ghost* ghost = addGhost(straightRun({0.f, 0.2f}, {0.f, 1.f}));
    ASSERT_NE(ghost, nullptr);
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    // Compares texture objects and not paths: the sprite must share the cached default texture
    // although another skin is equipped.
    EXPECT_EQ(ghost->getBodySprite()->getTexture(), cache->getTextureForKey("Textures/Player/player.png"));
    EXPECT_EQ(ghost->getColorSprite()->getTexture(), cache->getTextureForKey("Textures/Player/playercolor.png"));
    EXPECT_EQ(ghost->getBodySprite()->getLocalZOrder(), 1);
    EXPECT_EQ(ghost->getColorSprite()->getLocalZOrder(), 0);

    ghost->setColor(engine::Color3B(255, 0, 51));
    EXPECT_EQ(ghost->getColorSprite()->getColor(), engine::Color3B(255, 0, 51));
    const engine::Color4F start = ghost->getBoostParticles()->getStartColor();
    const engine::Color4F end = ghost->getBoostParticles()->getEndColor();
    // The flame takes the complement of the ghost's colour, opaque at both ends of a particle's
    // life: red 255 gives 0, green 0 gives 1, and blue 51 gives 1 - 51/255 = 0.8.
    for (const engine::Color4F& c : {start, end}) {
        EXPECT_FLOAT_EQ(c.r, 0.f);
        EXPECT_FLOAT_EQ(c.g, 1.f);
        EXPECT_FLOAT_EQ(c.b, 0.8f);
        EXPECT_FLOAT_EQ(c.a, 1.f);
    }
    // As a child of the body the flame moves and turns with it, and the negative order draws it
    // behind.
    EXPECT_EQ(ghost->getBoostParticles()->getParent(), ghost->getBodySprite());
    EXPECT_EQ(ghost->getBoostParticles()->getLocalZOrder(), -1);
}

TEST_F(GhostTest, PauseHoldsTheFlameAndResumeRestartsIt) {
    std::vector<GhostPosition> samples;
    for (int i = 0; i < 20; ++i) {
        const auto f = static_cast<float>(i);
        // Boost is set on every sample, so the replay has no reason of its own to put the flame
        // out.
        samples.emplace_back(0.2f * f, 10.f * f, 0.f, 0.f, true);
    }
    Ghost* ghost = addGhost(writeGhostDocument(samples));
    ASSERT_NE(ghost, nullptr);
    engine::ParticleSystem* flame = ghost->getBoostParticles();
    ghost->update(0.1f);
    ASSERT_TRUE(flame->isActive());
    steps(10, 1.f / 60.f);
    ghost->onPause();
    const float elapsed = flame->getElapsed();
    steps(10, 1.f / 60.f);
    EXPECT_EQ(flame->getElapsed(), elapsed);
    ghost->onResume();
    EXPECT_TRUE(flame->isActive());
    EXPECT_EQ(flame->getElapsed(), 0.f);  // emission restarted
    steps(10, 1.f / 60.f);
    EXPECT_GT(flame->getElapsed(), 0.f);
}

class GhostTrailTest : public gametest::SceneFixture {};

TEST_F(GhostTrailTest, KeepsFiveStampsAndFadesOutTheOlderOnes) {
    GhostTrail* trail = GhostTrail::createWithColor(engine::Color3B(9, 8, 7));
    ASSERT_NE(trail, nullptr);
    scene()->addChild(trail, 2, "ghostTrail");
    // The stamps stand at x 0, 10, up to 70. The newest five are kept, so the front of the list is
    // the fourth one, at 30; the three pushed out remain children while they fade.
    for (int i = 0; i < 8; ++i) trail->update(0.1f, Vec2(10.f * static_cast<float>(i), 0.f));
    ASSERT_EQ(trail->getChildrenCount(), 8u);
    ASSERT_EQ(trail->getStamps().size(), 5u);
    EXPECT_EQ(trail->getStamps().front()->getPositionX(), 30.f);
    for (engine::Node* child : trail->getChildren()) {
        auto* stamp = static_cast<engine::Sprite*>(child);
        // No scene time has passed yet, so even the stamps already pushed out have their full
        // opacity.
        EXPECT_EQ(stamp->getOpacity(), GhostTrail::OPACITY);
        EXPECT_EQ(stamp->getColor(), engine::Color3B(9, 8, 7));
        EXPECT_EQ(stamp->getTexture(),
                  engine::Director::getInstance()->getTextureCache()->getTextureForKey(GhostTrail::TEXTURE));
    }
    // After 1.5 s the oldest stamp is partly faded, while child 4, one of the five kept, is
    // untouched. After 182 frames, just over 3 s, the three faded ones have left the scene.
    steps(90, 1.f / 60.f);
    EXPECT_LT(static_cast<engine::Sprite*>(trail->getChildren()[0])->getOpacity(), GhostTrail::OPACITY);
    EXPECT_EQ(trail->getChildren()[4]->getOpacity(), GhostTrail::OPACITY);
    steps(92, 1.f / 60.f);
    EXPECT_EQ(trail->getChildrenCount(), 5u);
    // At most one stamp per frame, however long the frame.
    trail->update(0.35f, Vec2());
    // Six and not five, because the stamp pushed out by the new one has only begun its fade and is
    // still a child.
    EXPECT_EQ(trail->getChildrenCount(), 6u);
}

}  // namespace
