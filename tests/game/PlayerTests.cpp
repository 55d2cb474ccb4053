/*
 * Drives a real Player through fixed frames in a Box2D world without gravity and checks its
 * movement, boost, flame, body and pictures. The fixture parses a one-wall level from text,
 * creates the player from it and hangs the player in the scene. The tests then call update with a
 * frame time, a boost flag and a steering value, and read the results back from the node, the body
 * or the sprites. The world is stepped by hand only where contacts matter, so in the other tests
 * the node moves without any physics step. The last two tests check that the player's pictures,
 * its trail and the finish share one texture and can go out in one draw call.
 */
#include "game/Player.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/system/FileUtils.h"
#include "game/GameFixture.h"
#include "game/PlayerTrail.h"
#include "level/BodyKind.h"
#include "level/Finish.h"
#include "level/LevelParser.h"
#include "support/DrawIntoTarget.h"

namespace {

using engine::Vec2;
using gametest::FRAME;

// Start at (100, 200) heading down the screen (the file's 90 degrees clockwise); a wall square at
// (1000, 1000).
constexpr const char* kLevel =
    "<svg width=\"2000\" height=\"2000\"><g><entity type=\"obstacle\"/>"
    "<path d=\"M 900,1100 L 1100,1100 L 1100,900 L 900,900 Z\"/></g>"
    "<g><game x=\"100\" y=\"200\" startRotation=\"90\" levelFinishZoom=\"1\" levelFinishX=\"-3000\" "
    "levelFinishY=\"0\" timeForThreeStars=\"1\" timeForTwoStars=\"2\"/></g></svg>";

// Counts the contacts that begin and does not count down when they end, so the number is a total
// since SetUp.
class CountingListener : public b2ContactListener {
public:
    int begun = 0;
    void BeginContact(b2Contact*) override { ++begun; }
};

class PlayerTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The world keeps only a pointer to the listener. The listener is declared before the
        // world, so it is destroyed after it and outlives every callback.
        world.SetContactListener(&listener);
        parser = std::make_unique<LevelParser>(&world, LevelParser::Text{"Levels/player.svg", kLevel}, 4);
        player = Player::create(&world, *parser, engine::Color3B(200, 100, 50));
        // A fatal failure here also skips the test body, so the tests may use the player without
        // checking it again.
        ASSERT_NE(player, nullptr);
        scene()->addChild(player);
    }
    // The raw pointer is dropped and the pool drained before the base class takes the scene apart.
    // The world is a member and is destroyed only after TearDown, so nodes that own bodies go
    // while it still exists.
    void TearDown() override {
        player = nullptr;
        engine::AutoreleasePool::current().clear();
        GameFixture::TearDown();
    }

    CountingListener listener;
    b2World world{b2Vec2(0.f, 0.f)};
    // Declared after the world it was built with, so it is destroyed first.
    std::unique_ptr<LevelParser> parser;
    Player* player = nullptr;
};

// The rotation counts clockwise in degrees, while the direction is a vector with y pointing up. 90
// therefore means (0, -1), compared with a tolerance because it comes from trigonometry.
TEST_F(PlayerTest, StartsAtTheLevelsStartFacingItsDirection) {
    EXPECT_EQ(player->getPosition(), Vec2(100.f, 200.f));
    EXPECT_FLOAT_EQ(player->getRotation(), 90.f);  // clockwise on screen: down
    EXPECT_NEAR(player->getMovementDirection().x, 0.f, 1e-6f);
    EXPECT_NEAR(player->getMovementDirection().y, -1.f, 1e-6f);
    // 150 units from the left edge to the character's left side, vertically centred.
    EXPECT_EQ(player->getScreenPosition(), Vec2(48.f + 150.f, 360.f));
    // Half of the 96 units of width, shrunk to nine tenths: 43.2. The sensor is a little smaller
    // than the picture.
    EXPECT_FLOAT_EQ(player->getSensorRadius(), 96.f * 0.5f * 0.9f);
    EXPECT_EQ(getBodyKind(player->getBody()), BODY_KIND_PLAYER);
    EXPECT_TRUE(player->getBody()->GetFixtureList()->IsSensor());
}

// The magnitudes run from 0.001 to a million and must all turn the player at the configured speed,
// so callers can pass a raw input value without scaling it.
TEST_F(PlayerTest, OnlyTheSignOfTheSteeringCounts) {
    const float configured = GameConfiguration::get()->getRotationSpeed();
    for (float steer : {0.001f, 1.f, 360.f, 1.0e6f, -0.001f, -1.f, -1.0e6f}) {
        // Restores the direction too. Without it each steering value would start from where the
        // previous one ended, and the angle measured from straight down would be wrong.
        player->setToStart();
        for (int i = 0; i < 30; ++i) player->update(FRAME, false, steer);
        // Counter-clockwise for a positive value, from straight down.
        const float turned = Vec2(0.f, -1.f).getAngle(player->getMovementDirection());
        // The configured speed is in radians per second, so 30 frames turn by speed * 30 * FRAME.
        // copysign gives that amount the direction of the steering.
        EXPECT_NEAR(turned, std::copysign(configured * 30.f * FRAME, steer), 1e-4f) << "steer " << steer;
        // The art faces the way it goes.
        EXPECT_NEAR(player->getRotation(), -player->getMovementDirection().getAngle() * 57.29578f, 1e-3f);
    }
}

TEST_F(PlayerTest, WithoutSteeringTheDirectionNeverChangesWhateverTheBoost) {
    const Vec2 start = player->getMovementDirection();
    // The boost is held for 12 frames of every 20, which makes 58 of the 90, so the speed rises
    // and falls repeatedly during the run.
    for (int i = 0; i < 90; ++i) player->update(FRAME, i % 20 < 12, 0.f);
    // Compared exactly: without steering the vector must not even pick up rounding errors.
    EXPECT_EQ(player->getMovementDirection(), start);
    EXPECT_NEAR(player->getPositionX(), 100.f, 1e-3f);
    // Base speed alone would cover 550 * 1.5 = 825 units and end at -625. Ending lower shows that
    // the boost added distance.
    EXPECT_LT(player->getPositionY(), 200.f - 550.f * 1.5f);
}

TEST_F(PlayerTest, BoostReachesFullSpeedAfterOneOverTheAccelerationAndFallsBackAfterOneOverTheDeceleration) {
    const GameConfiguration* configuration = GameConfiguration::get();
    const float full = configuration->getBoostSpeed();
    // Rounded rather than cut off, because the float division may land just under the whole number
    // and lose a frame.
    const int up = static_cast<int>(std::lround(1.f / configuration->getBoostAcceleration() / FRAME));      // 24
    const int down = static_cast<int>(std::lround(1.f / configuration->getBoostDeacceleration() / FRAME));  // 40
    // Starting at 1 runs one frame fewer than needed, 23 of 24. The single update further down is
    // the one that must reach full speed.
    for (int i = 1; i < up; ++i) player->update(FRAME, true, 0.f);
    EXPECT_LT(player->getCurrentBoostSpeed(), full - 1.f);
    player->update(FRAME, true, 0.f);
    EXPECT_NEAR(player->getCurrentBoostSpeed(), full, 0.01f);
    for (int i = 0; i < 30; ++i) player->update(FRAME, true, 0.f);
    // Exact, unlike the check before it: the summed steps may miss the full speed by a rounding
    // error, but the extra frames must end on the limit itself.
    EXPECT_EQ(player->getCurrentBoostSpeed(), full);  // never beyond

    // Again one frame short, 39 of 40, so some boost speed has to be left before the last update
    // takes it to zero.
    for (int i = 1; i < down; ++i) player->update(FRAME, false, 0.f);
    EXPECT_GT(player->getCurrentBoostSpeed(), 1.f);
    player->update(FRAME, false, 0.f);
    EXPECT_NEAR(player->getCurrentBoostSpeed(), 0.f, 0.01f);
    for (int i = 0; i < 5; ++i) player->update(FRAME, false, 0.f);
    EXPECT_EQ(player->getCurrentBoostSpeed(), 0.f);
    EXPECT_EQ(player->getSpeed(), configuration->getBaseSpeed());
}

// The flame follows the boost flag given to each update: one frame with it lights the flame and
// the next without it puts it out.
TEST_F(PlayerTest, TheBoostFlameBurnsWhileBoosting) {
    engine::ParticleSystem* flame = player->getBoostParticles();
    ASSERT_NE(flame, nullptr);
    EXPECT_FALSE(flame->isActive());
    player->update(FRAME, true, 0.f);
    EXPECT_TRUE(flame->isActive());
    player->update(FRAME, false, 0.f);
    EXPECT_FALSE(flame->isActive());
}

TEST_F(PlayerTest, AFrozenPlayerStaysWhereItIsWithItsFlameOut) {
    // One boosted and steered frame first, so that there is a burning flame to put out and a
    // movement to stop.
    player->update(FRAME, true, 1.f);
    player->setFrozen(true);
    // Checked before any further update: freezing itself puts the flame out and does not wait for
    // the next frame.
    EXPECT_FALSE(player->getBoostParticles()->isActive());
    const Vec2 position = player->getPosition();
    const Vec2 direction = player->getMovementDirection();
    for (int i = 0; i < 30; ++i) player->update(FRAME, true, 1.f);
    EXPECT_EQ(player->getPosition(), position);
    EXPECT_EQ(player->getMovementDirection(), direction);
    EXPECT_FALSE(player->getBoostParticles()->isActive());
    // Thawed with the boost still held, the flame is lit again.
    player->setFrozen(false);
    player->update(FRAME, true, 0.f);
    EXPECT_TRUE(player->getBoostParticles()->isActive());
}

TEST_F(PlayerTest, AZeroFrameTimeMovesNothingAndPutsTheBodyOnTheNode) {
    // Moves the node by hand, away from the body. The update with zero time must still carry the
    // new place over to the body.
    player->setPosition(Vec2(321.f, 654.f));
    player->update(0.f, true, 1.f);
    EXPECT_EQ(player->getPosition(), Vec2(321.f, 654.f));
    EXPECT_EQ(player->getCurrentBoostSpeed(), 0.f);
    // Box2D gets the node's coordinates unscaled. Its angle is in radians and counter-clockwise,
    // so the node's 90 degrees become -90 * pi / 180.
    EXPECT_EQ(player->getBody()->GetPosition(), b2Vec2(321.f, 654.f));
    EXPECT_NEAR(player->getBody()->GetAngle(), -90.f * 0.017453292f, 1e-6f);
}

TEST_F(PlayerTest, PuttingThePlayerBackToTheStartLeavesNoBoostSpeed) {
    for (int i = 0; i < 30; ++i) player->update(FRAME, true, 1.f);
    // Makes sure there is a boost speed to lose; otherwise the check after the reset would prove
    // nothing.
    ASSERT_GT(player->getCurrentBoostSpeed(), 0.f);
    player->setToStart();
    EXPECT_EQ(player->getCurrentBoostSpeed(), 0.f);
    EXPECT_EQ(player->getPosition(), Vec2(100.f, 200.f));
    player->update(FRAME, false, 0.f);
    // One frame at base speed straight down. This would fail if any boost speed or any of the
    // earlier turning had survived the reset.
    EXPECT_NEAR(player->getPositionY(), 200.f - 550.f * FRAME, 1e-3f);
}

// Box2D updates a contact only while at least one of its bodies is awake and not static. A player
// asleep next to a static wall would stop reporting, hence the long wait before the move.
TEST_F(PlayerTest, TheBodyNeverSleepsAndKeepsReportingContacts) {
    player->setFrozen(true);
    for (int i = 0; i < 180; ++i) world.Step(FRAME, 0, 0);  // well past the engine's time to sleep
    EXPECT_TRUE(player->getBody()->IsAwake());
    EXPECT_EQ(listener.begun, 0);
    // At y = 1070 the sensor of radius 43.2 spans 1026.8 to 1113.2 and crosses the edge at 1100.
    // Its x range of 956.8 to 1043.2 stays clear of the wall's sides, so exactly one contact is
    // expected.
    player->setPosition(Vec2(1000.f, 1100.f - 30.f));  // the sensor over the wall's top edge
    // The world sees only the body, so the new position has to be pushed to it before the step.
    player->updateBodyTransform();
    world.Step(FRAME, 0, 0);
    EXPECT_EQ(listener.begun, 1);
}

TEST_F(PlayerTest, TheColourLayerTakesTheColourAndTheFlameItsComplement) {
    // Each flame channel is one minus the player's: 255 gives 0, 0 gives 1, and 51 / 255 = 0.2
    // gives 0.8.
    player->setColor(engine::Color3B(255, 0, 51));
    EXPECT_EQ(player->getColorSprite()->getColor(), engine::Color3B(255, 0, 51));
    EXPECT_EQ(player->getColor(), engine::Color3B(255, 0, 51));
    const engine::Color4F start = player->getBoostParticles()->getStartColor();
    EXPECT_FLOAT_EQ(start.r, 0.f);
    EXPECT_FLOAT_EQ(start.g, 1.f);
    EXPECT_FLOAT_EQ(start.b, 0.8f);
    EXPECT_FLOAT_EQ(start.a, 1.f);
    EXPECT_FLOAT_EQ(player->getBoostParticles()->getEndColor().b, 0.8f);
}

TEST_F(PlayerTest, ASkinWhoseFilesAreGoneShowsTheErrorTexture) {
    // The fixture's player already exists and keeps its pictures, so a second one is created to
    // pick up the changed item.
    GameConfiguration::get()->setPlayerItem({{"item_id", "7"},
                                             {"name", "Gone"},
                                             {"description", "deleted"},
                                             {"player", "Textures/Player/Players/gone.png"},
                                             {"color", "Textures/Player/Colors/gone.png"}});
    Player* other = Player::create(&world, *parser, engine::Color3B::WHITE);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getCharacterSprite()->getTexture(), loadTextureSafe(ERROR_TEXTURE_PATH));
    EXPECT_EQ(other->getColorSprite()->getTexture(), loadTextureSafe(ERROR_TEXTURE_PATH));
}

TEST_F(PlayerTest, TheCharacterItsColourLayerFlameAndTrailShareOneTextureAndDrawTheirOwnPictures) {
    engine::Texture2D* sheet = player->getSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(player->getCharacterSprite()->getTexture(), sheet);
    EXPECT_EQ(player->getColorSprite()->getTexture(), sheet);
    ASSERT_NE(player->getBoostParticles(), nullptr);
    EXPECT_EQ(player->getBoostParticles()->getTexture(), sheet);
    // Each shows a picture of its own size, none overlapping another.
    engine::Image picture;
    // The size expected below is read from the image file itself, so the picture must sit in the
    // shared texture at its original size.
    ASSERT_TRUE(picture.initWithFile(
        engine::FileUtils::getInstance()->fullPathForFilename(GameConfiguration::get()->getDefaultPlayerTexture())));
    const engine::Size character(static_cast<float>(picture.getWidth()), static_cast<float>(picture.getHeight()));
    EXPECT_EQ(player->getCharacterSprite()->getTextureRect().size, character);
    const engine::Rect places[] = {player->getCharacterSprite()->getTextureRect(),
                                   player->getColorSprite()->getTextureRect(), player->getTrailRect(),
                                   player->getBoostParticles()->getTextureRect()};
    for (size_t a = 0; a < 4; ++a) {
        EXPECT_GT(places[a].size.width, 0.f) << a;
        // Starting b after a compares each of the six pairs once and no picture with itself.
        for (size_t b = a + 1; b < 4; ++b) EXPECT_FALSE(places[a].intersectsRect(places[b])) << a << " " << b;
    }

    PlayerTrail* trail = PlayerTrail::createWithColor(engine::Color3B::WHITE);
    ASSERT_NE(trail, nullptr);
    trail->setPicture(sheet, player->getTrailRect());
    // A whole interval in one update is enough to drop the first stamp.
    trail->update(PlayerTrail::STAMP_INTERVAL, engine::Vec2(10.f, 10.f));
    ASSERT_EQ(trail->getChildrenCount(), 1u);
    auto* stamp = static_cast<engine::Sprite*>(trail->getChildren().front());
    EXPECT_EQ(stamp->getTexture(), sheet);
    EXPECT_EQ(stamp->getTextureRect(), player->getTrailRect());
}

TEST_F(PlayerTest, TheFinishPictureIsInThePlayersTextureAndDrawsInOneCallWithTheTrailAndThePlayer) {
    engine::Texture2D* sheet = player->getSheet();
    ASSERT_NE(sheet, nullptr);
    engine::Image picture;
    ASSERT_TRUE(picture.initWithFile(engine::FileUtils::getInstance()->fullPathForFilename(Finish::TEXTURE)));
    const engine::Rect finishRect = player->getFinishRect();
    EXPECT_EQ(finishRect.size,
              engine::Size(static_cast<float>(picture.getWidth()), static_cast<float>(picture.getHeight())));
    for (const engine::Rect& other :
         {player->getCharacterSprite()->getTextureRect(), player->getColorSprite()->getTextureRect(),
          player->getTrailRect(), player->getBoostParticles()->getTextureRect()}) {
        EXPECT_FALSE(finishRect.intersectsRect(other));
    }

    // In the order of a level frame: the finish (a child of the level), the trail, the player.
    engine::Node* frame = engine::Node::create();
    Finish* finish = Finish::create(&world, {20.f, 20.f});
    ASSERT_NE(finish, nullptr);
    finish->setPicture(sheet, finishRect);
    finish->setScale(0.1f);
    // The z orders 0, 1 and 2 fix the drawing order. Neighbours with the same texture can be
    // merged into one call, and a different texture between them would split it.
    frame->addChild(finish, 0);
    PlayerTrail* trail = PlayerTrail::createWithColor(engine::Color3B::WHITE);
    ASSERT_NE(trail, nullptr);
    trail->setPicture(sheet, player->getTrailRect());
    trail->update(PlayerTrail::STAMP_INTERVAL, engine::Vec2(40.f, 20.f));
    frame->addChild(trail, 1);
    // A node has one parent at a time, so the player leaves the scene before it joins this frame.
    player->removeFromParent();
    player->setPosition(44.f, 44.f);
    player->setScale(0.25f);
    frame->addChild(player, 2);
    const testsupport::TargetPixels drawn = testsupport::drawIntoTarget(frame);
    EXPECT_EQ(drawn.drawCalls, 1u);
    // The pixels are checked as well because a picture that was not drawn at all would also keep
    // the count at one.
    EXPECT_TRUE(drawn.drawn(2, 2)) << "the finish";
    EXPECT_TRUE(drawn.drawn(44, 44)) << "the player";
}

}  // namespace
