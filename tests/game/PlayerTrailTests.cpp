/*
 * Tests the stamps a player leaves behind: when they drop, how they look, which ones count as
 * shown, and how they fade away. The trail keeps its stamps as child nodes and separately lists
 * those that count in getRendered. Visiting the scene updates that list from what is on screen,
 * and autoRemoveTrailSprites trims it to 64 by fading out random members. The tests therefore drop
 * stamps, visit, trim, and step time by hand, in that order where the list matters. Moving the
 * parent node plays the part of the camera.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "engine/render/TextureCache.h"
#include "game/PlayerTrail.h"
#include "game/SceneFixture.h"
#include "game/TrailSprite.h"

namespace {

using engine::Vec2;

class PlayerTrailTest : public gametest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The world layer of a level: moving it is what moves stamps on and off the screen.
        world = engine::Node::create();
        scene()->addChild(world);
        trail = PlayerTrail::create("Textures/Player/Trails/default.png");
        world->addChild(trail, 2);
    }

    // Returns a copy in child order, which is the order of dropping, so a test can hold on to it
    // while the trail changes. The cast relies on the trail having no children but stamps.
    std::vector<TrailSprite*> stamps() const {
        std::vector<TrailSprite*> all;
        for (engine::Node* child : trail->getChildren()) all.push_back(static_cast<TrailSprite*>(child));
        return all;
    }

    // `count` stamps spread over the middle of the screen.
    void dropOnScreen(int count) {
        // The stamps lie 15 units apart: 70 of them reach x = 1135, still inside the design width
        // of 1280, while the 80th has its centre at 1285, just past the edge.
        for (int i = 0; i < count; ++i) trail->expandTrail(Vec2(100.f + 15.f * static_cast<float>(i), 360.f));
    }

    engine::Node* world = nullptr;
    PlayerTrail* trail = nullptr;
};

// A tenth of a second is six frames, but the summed float times may fall just short of it, and
// then the stamp comes in the seventh.
TEST_F(PlayerTrailTest, DropsAStampEverySixOrSevenFramesAtSixtyFramesPerSecond) {
    std::vector<int> stampFrames;
    for (int frame = 1; frame <= 60; ++frame) {
        const size_t before = trail->getChildrenCount();
        // The x coordinate is the frame number, so a stamp's position later tells in which frame
        // it was dropped.
        trail->update(1.f / 60.f, Vec2(static_cast<float>(frame), 0.f));
        if (trail->getChildrenCount() != before) stampFrames.push_back(frame);
    }
    // Even if each gap were seven frames, 8 * 7 = 56 would fit into the 60.
    ASSERT_GE(stampFrames.size(), 8u);
    EXPECT_TRUE(stampFrames[0] == 6 || stampFrames[0] == 7) << stampFrames[0];
    for (size_t i = 1; i < stampFrames.size(); ++i) {
        const int gap = stampFrames[i] - stampFrames[i - 1];
        EXPECT_TRUE(gap == 6 || gap == 7) << "gap " << gap << " before frame " << stampFrames[i];
    }
    // Each stamp lies where the figure was in its frame.
    EXPECT_EQ(stamps()[0]->getPosition(), Vec2(static_cast<float>(stampFrames[0]), 0.f));
}

TEST_F(PlayerTrailTest, DropsAtMostOneStampPerFrameAndForgetsTheExcess) {
    trail->update(0.25f, Vec2(1.f, 1.f));
    EXPECT_EQ(trail->getChildrenCount(), 1u);
    trail->update(0.05f, Vec2(2.f, 2.f));  // the 0.15 s beyond the first tenth do not count
    EXPECT_EQ(trail->getChildrenCount(), 1u);
    // Completes a new tenth counted from the first stamp. If the excess had been kept, the update
    // before this one would already have dropped the second stamp.
    trail->update(0.05f, Vec2(3.f, 3.f));
    EXPECT_EQ(trail->getChildrenCount(), 2u);
}

TEST_F(PlayerTrailTest, AStampTakesTheTrailsColourScaleOpacityAndARandomTurn) {
    trail->setColor(engine::Color3B(10, 20, 30));
    trail->setSpriteScale(0.6f);
    trail->setSpriteOpacity(128);
    // The same seed is set twice, once to work out the expected turn and once for the trail. This
    // holds only as long as the turn is the first number expandTrail draws.
    srand48(99);
    // The factor is 1 / 2^31, which brings the range of lrand48 down to a fraction of a full turn.
    // The trail must use the same arithmetic, since the result is compared exactly.
    const float expectedRotation = static_cast<float>(lrand48()) * 4.6566128730773926e-10f * 360.f;
    srand48(99);
    trail->expandTrail(Vec2(40.f, 50.f));
    TrailSprite* stamp = stamps().at(0);
    EXPECT_EQ(stamp->getColor(), engine::Color3B(10, 20, 30));
    EXPECT_FLOAT_EQ(stamp->getScaleX(), 0.6f);
    EXPECT_FLOAT_EQ(stamp->getScaleY(), 0.6f);
    EXPECT_EQ(stamp->getOpacity(), 128);
    EXPECT_EQ(stamp->getPosition(), Vec2(40.f, 50.f));
    EXPECT_EQ(stamp->getRotation(), expectedRotation);
    EXPECT_EQ(stamp->getTexture(), engine::Director::getInstance()->getTextureCache()->getTextureForKey(
                                       "Textures/Player/Trails/default.png"));
    // One stamp shows the formula; two hundred more check the range of the turn.
    for (int i = 0; i < 200; ++i) trail->expandTrail(Vec2());
    for (TrailSprite* s : stamps()) {
        EXPECT_GE(s->getRotation(), 0.f);
        EXPECT_LT(s->getRotation(), 360.f);
    }
}

TEST_F(PlayerTrailTest, SeventyCountedStampsLoseSixChosenAtRandom) {
    dropOnScreen(70);
    // Runs the on-screen test for each stamp before trimming, so the 70 are known to be visible
    // and not merely new.
    visit();
    ASSERT_EQ(trail->getRendered().size(), 70u);
    trail->autoRemoveTrailSprites();
    EXPECT_EQ(trail->getRendered().size(), 64u);
    std::set<TrailSprite*> scheduled;
    for (TrailSprite* s : stamps()) {
        if (s->isRemoveScheduled()) scheduled.insert(s);
    }
    EXPECT_EQ(scheduled.size(), 6u);
    // A stamp leaves the list as soon as its removal is scheduled, not when it has faded. That is
    // why a second call below finds 64 and schedules nothing more.
    for (TrailSprite* s : trail->getRendered()) EXPECT_EQ(scheduled.count(s), 0u);
    // Not simply the oldest six.
    std::vector<TrailSprite*> all = stamps();
    // The fixture seeds the generator, so the choice is the same in each run and this cannot fail
    // by chance now and then.
    EXPECT_NE(std::set<TrailSprite*>(all.begin(), all.begin() + 6), scheduled);

    // Another call finds nothing to do.
    trail->autoRemoveTrailSprites();
    EXPECT_EQ(trail->getRendered().size(), 64u);

    // They fade out over 4 s and then leave the trail; the others stay.
    steps(120, 1.f / 60.f);
    for (TrailSprite* s : scheduled) EXPECT_LT(s->getOpacity(), 255);
    EXPECT_EQ(trail->getChildrenCount(), 70u);
    // Makes 242 frames in total, two more than the 240 of four seconds, to leave room for rounding
    // in the summed frame times.
    steps(122, 1.f / 60.f);
    EXPECT_EQ(trail->getChildrenCount(), 64u);
    for (TrailSprite* s : stamps()) EXPECT_FALSE(s->isRemoveScheduled());
}

// 64 is the limit itself, so nothing may go. The stamps need no visit first because new ones count
// at once.
TEST_F(PlayerTrailTest, SixtyFourCountedStampsAreLeftAlone) {
    dropOnScreen(64);
    trail->autoRemoveTrailSprites();
    EXPECT_EQ(trail->getRendered().size(), 64u);
    for (TrailSprite* s : stamps()) EXPECT_FALSE(s->isRemoveScheduled());
}

TEST_F(PlayerTrailTest, StampsOffScreenStopCountingAndAreNotDrawn) {
    dropOnScreen(3);
    trail->expandTrail(Vec2(5000.f, 360.f));
    // A new stamp counts until its first test.
    EXPECT_EQ(trail->getRendered().size(), 4u);
    // The stamps are all there is to draw, so the number of queued commands equals the number of
    // stamps drawn.
    EXPECT_EQ(visit(), 3u);
    EXPECT_EQ(trail->getRendered().size(), 3u);
    EXPECT_EQ(trail->getChildrenCount(), 4u);

    // The camera moves: the far stamp comes in, the others go out.
    world->setPosition(-4600.f, 0.f);
    EXPECT_EQ(visit(), 1u);
    ASSERT_EQ(trail->getRendered().size(), 1u);
    EXPECT_EQ(trail->getRendered()[0]->getPositionX(), 5000.f);

    world->setPosition(0.f, 0.f);
    EXPECT_EQ(visit(), 3u);
    EXPECT_EQ(trail->getRendered().size(), 3u);
    // Without movement nothing changes.
    EXPECT_EQ(visit(), 3u);
    EXPECT_EQ(trail->getRendered().size(), 3u);
}

TEST_F(PlayerTrailTest, AStampFadingOutIsNotCountedWhenItComesBack) {
    // One more than the limit, so exactly one stamp is scheduled and the loop below finds that
    // one.
    dropOnScreen(65);
    visit();
    trail->autoRemoveTrailSprites();
    TrailSprite* fading = nullptr;
    for (TrailSprite* s : stamps()) {
        if (s->isRemoveScheduled()) fading = s;
    }
    ASSERT_NE(fading, nullptr);
    // Sends every stamp off screen and empties the list. Coming back, each stamp is tested anew,
    // and the fading one must not be listed again or it would take up a place among the 64.
    world->setPosition(0.f, 5000.f);
    visit();
    EXPECT_TRUE(trail->getRendered().empty());
    world->setPosition(0.f, 0.f);
    visit();
    EXPECT_EQ(trail->getRendered().size(), 64u);
    for (TrailSprite* s : trail->getRendered()) EXPECT_NE(s, fading);
    // It is still drawn while it fades.
    EXPECT_TRUE(fading->isOnScreen());
}

TEST_F(PlayerTrailTest, RemovingAStampThatIsNotListedChangesNothing) {
    dropOnScreen(2);
    TrailSprite* stamp = stamps()[0];
    trail->removeFromRendered(stamp);
    // Read after the first removal, so only the second call is measured. Releasing a stamp that is
    // no longer listed would lower this number.
    const uint32_t references = stamp->getReferenceCount();
    trail->removeFromRendered(stamp);
    EXPECT_EQ(stamp->getReferenceCount(), references);
    ASSERT_EQ(trail->getRendered().size(), 1u);
    EXPECT_EQ(trail->getRendered()[0], stamps()[1]);
}

TEST_F(PlayerTrailTest, RemovingAllStampsWhileSomeFadeOutIsSafe) {
    dropOnScreen(80);
    visit();
    trail->autoRemoveTrailSprites();
    // Half a second into the four-second fades, so their actions are still running when the stamps
    // are removed.
    steps(30, 1.f / 60.f);
    trail->removeAllSprites();
    EXPECT_EQ(trail->getChildrenCount(), 0u);
    EXPECT_TRUE(trail->getRendered().empty());
    // Nothing that was pending is left to reach a freed stamp, or a new one at the same address.
    EXPECT_EQ(trail->getNumberOfRunningActions(), 0u);
    dropOnScreen(2);
    // Five seconds, longer than a whole fade, so a leftover action would have fired on the new
    // stamps by the end.
    steps(300, 1.f / 60.f);
    EXPECT_EQ(trail->getChildrenCount(), 2u);
    EXPECT_EQ(visit(), 2u);
    EXPECT_EQ(trail->getRendered().size(), 2u);
}

// At two seconds the stamps are half faded and the trail is still in place. At the end only the
// parent is asked, because the trail may already be freed once it has left it.
TEST_F(PlayerTrailTest, FadeOutAndRemoveTakesTheTrailAwayAfterFourSeconds) {
    dropOnScreen(3);
    trail->fadeOutAndRemove();
    steps(120, 1.f / 60.f);
    ASSERT_EQ(trail->getParent(), world);
    for (TrailSprite* s : stamps()) {
        EXPECT_GT(s->getOpacity(), 0);
        EXPECT_LT(s->getOpacity(), 255);
    }
    steps(122, 1.f / 60.f);
    EXPECT_EQ(world->getChildrenCount(), 0u);
}

TEST_F(PlayerTrailTest, TheGameLayersTrailUsesTheEquippedTexture) {
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    PlayerTrail* plain = PlayerTrail::createWithColor(engine::Color3B(1, 2, 3));
    ASSERT_NE(plain, nullptr);
    world->addChild(plain);
    plain->expandTrail(Vec2());
    auto* stamp = static_cast<TrailSprite*>(plain->getChildren()[0]);
    EXPECT_EQ(stamp->getTexture(), cache->getTextureForKey("Textures/Player/Trails/default.png"));
    EXPECT_EQ(stamp->getColor(), engine::Color3B(1, 2, 3));

    // The item is read when a trail is created, so each change of the configuration is followed by
    // a new trail.
    GameConfiguration::get()->setPlayerTrailItem(
        {{"item_id", "9"}, {"name", "n"}, {"description", "d"}, {"trail", "Textures/Player/Trails/hearts.png"}});
    PlayerTrail* hearts = PlayerTrail::createWithColor(engine::Color3B(1, 2, 3));
    world->addChild(hearts);
    hearts->expandTrail(Vec2());
    EXPECT_EQ(static_cast<TrailSprite*>(hearts->getChildren()[0])->getTexture(),
              cache->getTextureForKey("Textures/Player/Trails/hearts.png"));

    // A stored cosmetic whose file is gone shows the error texture.
    GameConfiguration::get()->setPlayerTrailItem(
        {{"item_id", "9"}, {"name", "n"}, {"description", "d"}, {"trail", "Textures/Player/Trails/gone.png"}});
    PlayerTrail* gone = PlayerTrail::createWithColor(engine::Color3B(1, 2, 3));
    world->addChild(gone);
    gone->expandTrail(Vec2());
    EXPECT_EQ(static_cast<TrailSprite*>(gone->getChildren()[0])->getTexture(),
              cache->getTextureForKey(ERROR_TEXTURE_PATH));
    // Only the missing file may raise a message; the two textures that exist load silently.
    EXPECT_EQ(engine::shownMessageBoxes().size(), 1u);
    // The fixture compares the number of live engine objects at the end. This texture is not among
    // those it loads beforehand, so leaving it cached would count as a leak.
    cache->removeTextureForKey("Textures/Player/Trails/hearts.png");
}

}  // namespace
