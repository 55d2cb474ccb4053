/*
 * Checks the layer of a running level through what it draws and reports: pausing, the boost bar,
 * steering by touch and key, the camera, the development view, ghosts, collisions and the
 * half-screen overlay. Most tests start a run, send touches or keys to the director's dispatcher,
 * step some frames and read the player, the camera or the controls. Camera checks map world points
 * through the world layer and compare them with fixed places on the screen. Input takes effect on
 * the player's motion only when a frame runs, while the boost flag changes at once. Tests that
 * change the configuration hold an override for as long as its layer lives.
 */
#include "game/GameLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/Utilities.h"
#include "engine/base/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/system/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Slider.h"
#include "game/GameFixture.h"
#include "game/Player.h"
#include "ghost/Ghost.h"
#include "ghost/GhostTrail.h"
#include "support/DrawIntoTarget.h"

namespace {

using engine::Vec2;
using gametest::FRAME;

// Three samples, each 0.2 later and 110 further along x: 550 units a second, the player's own
// speed without boost. The recording ends at 0.4, well before a run of the corridor does.
constexpr const char* kGhost =
    R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false},{"t":0.2,"x":110,"y":0,"r":0,"b":true},)"
    R"({"t":0.4,"x":220,"y":0,"r":0,"b":false}]})";

// Adds helpers that turn world points and directions into what is seen, so that the camera is
// tested by its effect and not by its own numbers.
class GameLayerTest : public gametest::GameFixture {
protected:
    // Where the player is drawn: its position through the camera, in design units.
    static Vec2 onScreen(GameLayer* layer, const Vec2& worldPoint) {
        // The world layer carries the camera's shift, turn and zoom, so mapping a point out of it
        // gives the place where it is drawn.
        return layer->getWorldLayer()->convertToWorldSpace(worldPoint);
    }
    static Vec2 barCentre(GameLayer* layer) { return layer->getBoostBar()->getPosition(); }
    // The player's direction of travel as drawn: its angle on screen (radians, counter-clockwise from
    // pointing right) and its length for 100 world units.
    static Vec2 travelOnScreen(GameLayer* layer) {
        const Vec2 player = layer->getPlayer()->getPosition();
        // Subtracting two mapped points drops the camera's shift. What is left is its turn and
        // zoom, so a length of 100 means a zoom of 1.
        return onScreen(layer, player + layer->getPlayer()->getMovementDirection() * 100.f) - onScreen(layer, player);
    }
    // From -pi to pi, with 0 pointing right and positive values counter-clockwise.
    static float angleOnScreen(const Vec2& v) { return std::atan2(v.y, v.x); }
};

TEST_F(GameLayerTest, StartsPausedWithItsControlsHidden) {
    // Created directly, because startRun would unpause it.
    GameLayer* layer = GameLayer::create(0, 0, 0, &host, gametest::fixtureLevel("arena.svg"));
    ASSERT_NE(layer, nullptr);
    scene()->addChild(layer);
    EXPECT_TRUE(layer->isPaused());
    EXPECT_FALSE(layer->getBoostBar()->isVisible());
    EXPECT_FALSE(layer->getTimeLabel()->isVisible());
    EXPECT_TRUE(layer->getHalfScreenOverlay()->isVisible());
    EXPECT_EQ(layer->getTimeLabel()->getString(), "0.0");
    // The camera is placed already: the player shows at its screen position.
    const Vec2 drawn = onScreen(layer, layer->getPlayer()->getPosition());
    EXPECT_NEAR(drawn.x, 198.f, 1e-3f);
    EXPECT_NEAR(drawn.y, 360.f, 1e-3f);

    const Vec2 position = layer->getPlayer()->getPosition();
    // A full second of frames while paused: neither the player nor the clock may move.
    frames(60);
    EXPECT_EQ(layer->getPlayer()->getPosition(), position);
    EXPECT_EQ(layer->getCurrentLevelTime(), 0.f);

    layer->setPaused(false);
    EXPECT_TRUE(layer->getBoostBar()->isVisible());
    EXPECT_TRUE(layer->getTimeLabel()->isVisible());
    frames(60);
    EXPECT_NEAR(layer->getCurrentLevelTime(), 1.f, 1e-4f);
    EXPECT_EQ(layer->getTimeLabel()->getString(), "1.0");
    // One second at 550 units a second. The tolerance takes up the rounding of sixty added steps.
    EXPECT_NEAR(layer->getPlayer()->getPositionX(), 550.f, 0.05f);
}

// Measures both rates in frames. Draining from 100 to 5 at 25 % a second takes 95 / 25 = 3.8 s;
// refilling from 5 at 40 % a second takes 95 / 40 = 2.4 s.
TEST_F(GameLayerTest, TheBoostBarDrainsInThreePointEightSecondsAndRefillsInTwoPointFour) {
    GameLayer* layer = startRun("arena.svg");
    ASSERT_NE(layer, nullptr);
    input()->touchBegan(1, Vec2(1000.f, 600.f));  // circle (counter-clockwise) to stay in the arena
    // A second touch id, so that the bar and the steering each keep a finger of their own.
    input()->touchBegan(2, barCentre(layer));
    ASSERT_TRUE(layer->isBoosting());
    const int drained = framesUntil([&] { return layer->getBoostBar()->getPercent() <= 5.f; });
    // 95 % at 25 % per second.
    EXPECT_NEAR(static_cast<float>(drained) * FRAME, 3.8f, 1.5f * FRAME);
    // Reaching 5 % does not end the boost within the same frame.
    EXPECT_TRUE(layer->isBoosting());
    // The next frame stops the boost although the finger is still down; the bar refills at once.
    frame();
    EXPECT_FALSE(layer->isBoosting());
    frames(30);
    // After these 30 frames the bar has regained about 0.5 s x 40 = 20 %, and the finger still
    // rests on it. Boost must not start again by itself: it takes a new press.
    EXPECT_FALSE(layer->isBoosting());

    // Refilled from the moment boost stopped (the finger is lifted now): at 40 % per second.
    input()->touchEnded(2, barCentre(layer));
    // The restart gives a full bar to drain, but it also pauses the layer, so the run has to be
    // resumed before the next touch.
    layer->reloadGame();
    layer->setPaused(false);
    input()->touchBegan(2, barCentre(layer));
    framesUntil([&] { return layer->getBoostBar()->getPercent() <= 5.f; });
    // The bar falls by about 0.4 % a frame and so ends slightly below 5. The time to refill is
    // worked out from the value really reached: from 4.8 it is 95.2 / 40 = 2.38 s.
    const float low = layer->getBoostBar()->getPercent();
    input()->touchEnded(2, barCentre(layer));
    const int refilled = framesUntil([&] { return layer->getBoostBar()->getPercent() >= 100.f; });
    EXPECT_NEAR(static_cast<float>(refilled) * FRAME, (100.f - low) / 40.f, 1.5f * FRAME);
    input()->touchEnded(1, Vec2(1000.f, 600.f));
}

TEST_F(GameLayerTest, TheBoostBarTakesItsTouchesAndASecondFingerSteers) {
    GameLayer* layer = startRun("arena.svg");
    // Directions are compared exactly in this test, because without steering the vector must not
    // change at all.
    const Vec2 start = layer->getPlayer()->getMovementDirection();
    input()->touchBegan(1, barCentre(layer));
    EXPECT_TRUE(layer->isBoosting());
    frame();
    EXPECT_EQ(layer->getPlayer()->getMovementDirection(), start);  // tapping the bar does not steer
    // The player is drawn at a height of 360, so a touch at 700 lies above it and turns it
    // counter-clockwise.
    input()->touchBegan(2, Vec2(900.f, 700.f));
    const Vec2 before = layer->getPlayer()->getMovementDirection();
    frame();
    // getAngle is signed: positive means that the new direction lies counter-clockwise from the
    // old one.
    EXPECT_GT(before.getAngle(layer->getPlayer()->getMovementDirection()), 0.f);  // above: counter-clockwise
    EXPECT_GT(layer->getPlayer()->getCurrentBoostSpeed(), 0.f);
    input()->touchEnded(2, Vec2(900.f, 700.f));
    const Vec2 lifted = layer->getPlayer()->getMovementDirection();
    frame();
    // Finger 1 is still on the bar, so lifting finger 2 ends the steering alone.
    EXPECT_EQ(layer->getPlayer()->getMovementDirection(), lifted);
    // Lifted outside the bar: the bar reports a cancel, which ends the boost too.
    input()->touchMoved(1, Vec2(900.f, 100.f));
    input()->touchEnded(1, Vec2(900.f, 100.f));
    EXPECT_FALSE(layer->isBoosting());
}

// Steers with one finger, then cancels the touch instead of lifting it. A layer that listened only
// for the end of a touch would go on turning in the ten frames after.
TEST_F(GameLayerTest, ACancelledTouchEndsTheSteeringLikeALiftedOne) {
    GameLayer* layer = startRun("arena.svg");
    input()->touchBegan(3, Vec2(700.f, 100.f));
    const Vec2 before = layer->getPlayer()->getMovementDirection();
    frame();
    EXPECT_LT(before.getAngle(layer->getPlayer()->getMovementDirection()), 0.f);  // below: clockwise
    input()->cancelAllTouches();
    const Vec2 straight = layer->getPlayer()->getMovementDirection();
    frames(10);
    EXPECT_EQ(layer->getPlayer()->getMovementDirection(), straight);
}

// Up turns counter-clockwise, down clockwise, and space boosts for as long as it is held. The
// direction is read again before each key, so each check measures one turn alone.
TEST_F(GameLayerTest, TheKeysSteerAndBoost) {
    GameLayer* layer = startRun("arena.svg");
    input()->keyPressed(engine::KeyCode::UP_ARROW);
    input()->keyPressed(engine::KeyCode::SPACE);
    const Vec2 before = layer->getPlayer()->getMovementDirection();
    frame();
    EXPECT_GT(before.getAngle(layer->getPlayer()->getMovementDirection()), 0.f);
    EXPECT_TRUE(layer->isBoosting());
    input()->keyReleased(engine::KeyCode::UP_ARROW);
    input()->keyPressed(engine::KeyCode::DOWN_ARROW);
    const Vec2 middle = layer->getPlayer()->getMovementDirection();
    frame();
    EXPECT_LT(middle.getAngle(layer->getPlayer()->getMovementDirection()), 0.f);
    input()->keyReleased(engine::KeyCode::DOWN_ARROW);
    input()->keyReleased(engine::KeyCode::SPACE);
    // Checked without a frame in between: the release itself clears the flag.
    EXPECT_FALSE(layer->isBoosting());
    const Vec2 released = layer->getPlayer()->getMovementDirection();
    frame();
    EXPECT_EQ(layer->getPlayer()->getMovementDirection(), released);

    const bool preRender = GameConfiguration::get()->isPreRenderBackground();
    input()->keyPressed(engine::KeyCode::B);
    EXPECT_EQ(GameConfiguration::get()->isPreRenderBackground(), !preRender);
    // The second press tests the way back and also restores the setting, which belongs to the
    // shared configuration and not to this layer.
    input()->keyPressed(engine::KeyCode::B);
    EXPECT_EQ(GameConfiguration::get()->isPreRenderBackground(), preRender);
}

// Steers up for about a second and down for another, so that the camera has to follow turns both
// ways. In each frame the player must stay at its place on the screen and lengths must stay
// unscaled.
TEST_F(GameLayerTest, TheCameraDrawsThePlayerAtItsScreenPositionWithTheHeadingPointingRight) {
    GameLayer* layer = startRun("arena.svg");
    input()->touchBegan(1, Vec2(900.f, 650.f));
    for (int i = 0; i < 120; ++i) {
        frame();
        // The same touch id is used again, so the first touch has to end before the second begins.
        if (i == 60) {
            input()->touchEnded(1, Vec2(900.f, 650.f));
            input()->touchBegan(1, Vec2(900.f, 50.f));
        }
        const Vec2 player = layer->getPlayer()->getPosition();
        const Vec2 drawn = onScreen(layer, player);
        ASSERT_NEAR(drawn.x, 198.f, 0.01f) << "frame " << i;
        ASSERT_NEAR(drawn.y, 360.f, 0.01f) << "frame " << i;
        // Only the length is checked here, since during a turn the drawn direction differs from
        // straight right.
        ASSERT_NEAR(travelOnScreen(layer).length(), 100.f, 0.01f) << "frame " << i;  // turned, not scaled
    }
    input()->touchEnded(1, Vec2(900.f, 50.f));
    // The camera's heading points right: the player's travel shows turned from it by the heading's lag
    // behind a turn, and the gap closes once the player goes straight.
    auto lag = [&] { return std::fabs(angleOnScreen(travelOnScreen(layer))); };
    float previous = lag();
    // More than half a radian, about 29 degrees. Without a clear lag at the start, the shrinking
    // checked below would prove little.
    EXPECT_GT(previous, 0.5f);
    for (int i = 0; i < 120; ++i) {
        frame();
        // Strictly smaller in each of the 120 frames, so the camera neither stops on the way nor
        // swings past the heading.
        ASSERT_LT(lag(), previous) << "frame " << i;
        previous = lag();
    }
    EXPECT_LT(previous, 0.01f);
}

// The counterpart to the test above: with no turn there is nothing to lag behind, so the travel
// points exactly right from the first frame on.
TEST_F(GameLayerTest, WithoutATurnThePlayerTravelsStraightToTheRightOfTheScreen) {
    GameLayer* layer = startRun("arena.svg");
    for (int i = 0; i < 90; ++i) {
        frame();
        const Vec2 travel = travelOnScreen(layer);
        ASSERT_NEAR(travel.x, 100.f, 1e-3f) << "frame " << i;
        ASSERT_NEAR(travel.y, 0.f, 1e-3f) << "frame " << i;
    }
}

TEST_F(GameLayerTest, TheZoomSliderMappingIsItsOwnInverse) {
    GameLayer* layer = startRun("arena.svg");
    for (float zoom : {0.05f, 0.1f, 0.5f, 0.73f, 1.f, 1.5f}) {
        // The percent goes back as it came, with its fraction. The slider itself keeps whole
        // percents, so a trip through the slider would not be this exact.
        EXPECT_NEAR(layer->sliderPercentToZoom(layer->sliderZoomToPercent(zoom)), zoom, 1e-6f) << zoom;
    }
    // 100 % is the minimum plus the maximum: the maximum is the span.
    const GameConfiguration* configuration = GameConfiguration::get();
    EXPECT_FLOAT_EQ(layer->sliderPercentToZoom(100.f),
                    configuration->getDevelopmentModeMinZoom() + configuration->getDevelopmentModeMaxZoom());
}

// Opens the development view in the middle of a run, drags the camera, closes the view again and
// compares the clock and the player with what they were before.
TEST_F(GameLayerTest, TheDevelopmentViewFreezesTheRunAndDragsTheCamera) {
    GameLayer* layer = startRun("arena.svg");
    frames(10);
    // Taken before the view opens; both must be unchanged until it is closed.
    const float time = layer->getCurrentLevelTime();
    const Vec2 position = layer->getPlayer()->getPosition();
    layer->toggleDevelopementMode(nullptr, engine::Widget::TouchEventType::BEGAN);
    frame();
    // Read from the slider and not written as a number, since its start value comes from the
    // configuration.
    const float zoom = layer->sliderPercentToZoom(static_cast<float>(layer->getZoomSlider()->getPercent()));
    EXPECT_TRUE(layer->getZoomSlider()->isVisible());
    EXPECT_FLOAT_EQ(layer->getWorldLayer()->getScale(), zoom);
    // Upright: the world's x axis is drawn to the right, at the zoom.
    const Vec2 axis = onScreen(layer, Vec2(100.f, 0.f)) - onScreen(layer, Vec2::ZERO);
    EXPECT_NEAR(axis.x, 100.f * zoom, 1e-3f);
    EXPECT_NEAR(axis.y, 0.f, 1e-3f);
    const Vec2 drawn = onScreen(layer, position);

    input()->touchBegan(1, Vec2(600.f, 300.f));
    input()->touchMoved(1, Vec2(700.f, 300.f));  // drag right: the level follows the finger
    frame();
    // The finger moved 100 units on the screen and the level moves the same 100 there, whatever
    // the zoom.
    EXPECT_NEAR(onScreen(layer, position).x, drawn.x + 100.f, 1e-2f);
    EXPECT_NEAR(onScreen(layer, position).y, drawn.y, 1e-2f);
    input()->touchEnded(1, Vec2(700.f, 300.f));
    // Paused or not, nothing of the run moves meanwhile.
    layer->setPaused(true);
    // The layer is paused on top of the open view here, while the frames before ran with the view
    // alone.
    frames(30);
    EXPECT_EQ(layer->getCurrentLevelTime(), time);
    EXPECT_EQ(layer->getPlayer()->getPosition(), position);

    layer->toggleDevelopementMode(nullptr, engine::Widget::TouchEventType::ENDED);  // only a press toggles
    EXPECT_TRUE(layer->isDevelopmentMode());
    // The second press closes the view. The pause set above is separate and has to be lifted as
    // well before the run goes on.
    layer->toggleDevelopementMode(nullptr, engine::Widget::TouchEventType::BEGAN);
    layer->setPaused(false);
    frame();
    EXPECT_FALSE(layer->getZoomSlider()->isVisible());
    EXPECT_FLOAT_EQ(layer->getWorldLayer()->getScale(), 1.f);
    EXPECT_GT(layer->getCurrentLevelTime(), time);
}

// Takes a ghost through its life on one layer: refused documents, a valid one, a second that
// replaces it, and its removal.
TEST_F(GameLayerTest, AGhostIsAttachedOnlyFromAValidDocument) {
    GameLayer* layer = startRun("arena.svg");
    // Four ways to be refused: empty text, text that is not JSON, a list without samples, and a
    // sample with text where a number belongs.
    for (const char* document : {"", "not json", R"({"ghost":[]})", R"({"ghost":[{"t":"x"}]})"}) {
        layer->setGhost(Record("0", "Alice", "", "", "", "3.5", document));
        EXPECT_FALSE(layer->isGhostActive()) << document;
        EXPECT_EQ(layer->getWorldLayer()->getChildByName("ghost"), nullptr);
    }
    // Lets 0.1 s of the run pass first, so that a ghost starting at 0 would differ from one that
    // has caught up.
    frames(6);
    layer->setGhost(Record("0", "Alice", "", "", "", "3.5", kGhost));
    ASSERT_TRUE(layer->isGhostActive());
    Ghost* ghost = layer->getGhost();
    ASSERT_NE(ghost, nullptr);
    // The ghost is drawn over its trail, which has the lower order of 2.
    EXPECT_EQ(ghost->getLocalZOrder(), 3);
    engine::Node* trail = layer->getWorldLayer()->getChildByName("ghostTrail");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->getLocalZOrder(), 2);
    EXPECT_EQ(ghost->getColorSprite()->getColor(), ghost->getColor());
    // Caught up to the level time when chosen.
    EXPECT_NEAR(ghost->getElapsed(), layer->getCurrentLevelTime(), 1e-4f);
    EXPECT_EQ(layer->getGhostRecord().getName(), "Alice");

    // A second choice replaces the first.
    layer->setGhost(Record("0", "Bob", "", "", "", "4", kGhost));
    int ghosts = 0;
    // The comparison counts as 1 or 0, so the sum is the number of children with that name.
    // Looking one up by name would not reveal a second.
    for (engine::Node* child : layer->getWorldLayer()->getChildren()) ghosts += child->getName() == "ghost";
    EXPECT_EQ(ghosts, 1);

    layer->removeGhost();
    EXPECT_FALSE(layer->isGhostActive());
    EXPECT_EQ(layer->getGhostRecord(), Record()) << "no owner and no time left to count at the finish";
    EXPECT_EQ(layer->getWorldLayer()->getChildByName("ghost"), nullptr);
    EXPECT_NE(layer->getWorldLayer()->getChildByName("ghostTrail"), nullptr);  // stays until the restart
    // A few frames with the trail still in the scene and its ghost gone.
    frames(5);
}

// Draws two colours from a seed, seeds again with the same value and lets the layer draw. The
// ghost must get the first of the two, so nothing may be drawn from the generator before it.
TEST_F(GameLayerTest, TheGhostTakesTheFirstColourDrawnWhenItIsChosen) {
    GameLayer* layer = startRun("arena.svg");
    for (long seed : {3L, 77L, 1234L}) {
        engine::seedRandom(seed);
        const engine::Color3B first = randomColor();
        const engine::Color3B second = randomColor();
        // If both colours were equal, the check could not tell which of them was taken.
        ASSERT_NE(first, second) << seed;
        engine::seedRandom(seed);
        layer->setGhost(Record("0", "Alice", "", "", "", "3.5", kGhost));
        ASSERT_NE(layer->getGhost(), nullptr);
        EXPECT_EQ(layer->getGhost()->getColor(), first) << seed;
        // The trail takes its ghost's colour instead of drawing one of its own.
        EXPECT_EQ(layer->getWorldLayer()->getChildByName("ghostTrail")->getColor(), first) << seed;
    }
}

TEST_F(GameLayerTest, TheGhostDrivesBesideThePlayerAndStartsAgainWithEveryRestart) {
    GameLayer* layer = startRun("corridor_wall.svg");
    layer->setGhost(Record("0", "Alice", "", "", "", "0.4", kGhost));
    // 0.2 s of driving, which puts the ghost near the second sample at 110. The bound of 50 only
    // asks that it is clearly on its way.
    frames(12);
    Ghost* ghost = layer->getGhost();
    EXPECT_GT(ghost->getPositionX(), 50.f);
    engine::Node* trail = layer->getWorldLayer()->getChildByName("ghostTrail");
    ASSERT_NE(trail, nullptr);
    EXPECT_GT(trail->getChildrenCount(), 0u);
    // Kept alive, so that the restart's trail can never take over its memory (and its address).
    const engine::RefPtr<engine::Node> oldTrail(trail);
    // The crash comes after about 1.4 s, long after the recording ended at 0.4, so the restart
    // must also wake a ghost that has no samples left to follow.
    ASSERT_GT(framesUntil([&] { return layer->isPlayerCrashed(); }), 0);
    ASSERT_GT(framesUntil([&] { return !layer->isPlayerCrashed(); }), 0);
    EXPECT_EQ(ghost->getPosition(), Vec2(0.f, 0.f));
    EXPECT_TRUE(ghost->isActivated());
    engine::Node* newTrail = layer->getWorldLayer()->getChildByName("ghostTrail");
    ASSERT_NE(newTrail, nullptr);
    EXPECT_NE(newTrail, trail);
    EXPECT_EQ(trail->getParent(), nullptr);  // the old trail left the world layer
    // The restart hangs in a new trail and leaves the marks on the old one, instead of emptying
    // and reusing it.
    EXPECT_GT(trail->getChildrenCount(), 0u);
    EXPECT_EQ(newTrail->getChildrenCount(), 0u);
    EXPECT_EQ(newTrail->getColor(), ghost->getColor());
}

TEST_F(GameLayerTest, TheDevelopmentInterfaceGivesTheButtonThatOpensTheViewAtTheConfiguredZoom) {
    struct Case {
        const char* enabled;
        const char* defaultZoom;
    };
    // Without the interface there must be no button. The two cases with it differ only in the
    // zoom, which shows that the value is really read from the configuration.
    for (const Case& c : {Case{"0", "0.5"}, Case{"1", "0.5"}, Case{"1", "1.2"}}) {
        // Installed before the layer is created and kept to the end of this pass; the layer is
        // removed before it goes out of scope.
        auto configuration = gametest::configure(
            {{"<DevelopmentUIEnabled>0<", std::string("<DevelopmentUIEnabled>") + c.enabled + "<"},
             {"<DevelopmentModeDefaultZoom>0.5<", std::string("<DevelopmentModeDefaultZoom>") + c.defaultZoom + "<"}});
        GameLayer* layer = startRun("arena.svg");
        ASSERT_NE(layer, nullptr);
        engine::Button* button = layer->getDevelopmentButton();
        if (std::string(c.enabled) == "0") {
            EXPECT_EQ(button, nullptr);
            layer->removeFromParent();
            continue;
        }
        ASSERT_NE(button, nullptr);
        const engine::Size size = button->getContentSize();
        // 20 units from the left edge and 120 below the top of the 720 high screen, measured to
        // the button's edges; half its size leads to the centre.
        EXPECT_EQ(button->getPosition(), Vec2(size.width * 0.5f + 20.f, 720.f - size.height * 0.5f - 120.f));
        // A press of the button opens the development view, the slider at the configured zoom.
        input()->touchBegan(5, button->getPosition());
        input()->touchEnded(5, button->getPosition());
        EXPECT_TRUE(layer->isDevelopmentMode());
        frame();
        EXPECT_TRUE(layer->getZoomSlider()->isVisible());
        const float zoom = layer->sliderPercentToZoom(static_cast<float>(layer->getZoomSlider()->getPercent()));
        EXPECT_FLOAT_EQ(layer->getWorldLayer()->getScale(), zoom);
        EXPECT_NEAR(zoom, std::stof(c.defaultZoom), 0.0145f) << c.defaultZoom;  // the slider keeps whole percents
        // The same button also closes the view.
        input()->touchBegan(5, button->getPosition());
        input()->touchEnded(5, button->getPosition());
        EXPECT_FALSE(layer->isDevelopmentMode());
        layer->removeFromParent();
    }
}

TEST_F(GameLayerTest, WithCollisionsOffTheWallsAreDrivenThrough) {
    // The case with collisions on is the control: it shows that the wall is there and that 120
    // frames are enough to reach it, since the contact comes after about 83.
    for (const char* enabled : {"1", "0"}) {
        auto configuration =
            gametest::configure({{"<CollisionEnabled>1<", std::string("<CollisionEnabled>") + enabled + "<"}});
        GameLayer* layer = startRun("corridor_wall.svg");
        ASSERT_NE(layer, nullptr);
        // Two seconds straight on: 1100 units, past the end wall 800 units ahead.
        const int crashed = framesUntil([&] { return layer->isPlayerCrashed(); }, 120);
        if (std::string(enabled) == "1") {
            EXPECT_GT(crashed, 0);
        } else {
            // -1 means that all 120 frames ran without a crash.
            EXPECT_EQ(crashed, -1);
            EXPECT_GT(layer->getPlayer()->getPositionX(), 1000.f);
            EXPECT_FALSE(layer->getExplosion()->isActive());
        }
        layer->removeFromParent();
    }
}

// Checks the overlay twice: by geometry, that its parts leave out nothing visible, and by pixels,
// that drawing them looks like drawing the whole picture while filling far less.
TEST_F(GameLayerTest, TheHalfScreenOverlayDrawsOnlyWhatItsPictureShowsAndLooksLikeTheWholePicture) {
    engine::Texture2D* texture = loadTextureSafe(GameLayer::HALF_SCREEN_TEXTURE);
    engine::Image image;
    ASSERT_TRUE(
        image.initWithFile(engine::FileUtils::getInstance()->fullPathForFilename(GameLayer::HALF_SCREEN_TEXTURE)));
    const int w = image.getWidth(), h = image.getHeight();
    // The overlay is placed by the middle of its right edge. Half the width to the right of 128
    // puts its picture where the whole one is drawn, centred at (128, 128).
    const float right = 128.f + static_cast<float>(w) * 0.5f;
    engine::Sprite* overlay = GameLayer::createHalfScreenOverlay(Vec2(right, 128.f));
    ASSERT_NE(overlay, nullptr);
    // The overlay is itself the first part; its children are the others.
    std::vector<engine::Rect> parts{overlay->getTextureRect()};
    for (engine::Node* child : overlay->getChildren())
        parts.push_back(static_cast<engine::Sprite*>(child)->getTextureRect());
    ASSERT_EQ(parts.size(), 3u);
    // Every texel with alpha, with the half texel that filtering carries it beyond itself, is in a part.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Four bytes a pixel, row by row, with alpha as the last. Texels with no alpha at all
            // may be left out.
            if (image.getPixels()[static_cast<size_t>((y * w + x) * 4 + 3)] == 0) continue;
            // Texel 10 covers 10 to 11 and is widened to 9.5 to 11.5. At the picture's edge the
            // range is cut off, since there is nothing beyond to cover.
            const float x0 = std::max(0.f, static_cast<float>(x) - 0.5f),
                        y0 = std::max(0.f, static_cast<float>(y) - 0.5f);
            const float x1 = std::min(static_cast<float>(w), static_cast<float>(x) + 1.5f);
            const float y1 = std::min(static_cast<float>(h), static_cast<float>(y) + 1.5f);
            bool inside = false;
            for (const engine::Rect& part : parts) {
                // The widened texel has to lie within a single part. One that straddles two parts
                // counts as not covered.
                inside = inside ||
                         (x0 >= part.getMinX() && x1 <= part.getMaxX() && y0 >= part.getMinY() && y1 <= part.getMaxY());
            }
            // Fatal, so that a missing area stops the test at its first texel instead of reporting
            // each one.
            ASSERT_TRUE(inside) << x << ", " << y;
        }
    }

    // Tinted, the parts give the pixels of the whole picture at its place, in one call and fewer pixels.
    engine::Sprite* whole = engine::Sprite::createWithTexture(texture);
    whole->setPosition(128.f, 128.f);
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    renderer->setMeasureFill(true);
    testsupport::TargetPixels drawn[2];
    double fill[2] = {0.0, 0.0};
    // The whole picture comes first, so index 0 is the reference in all the comparisons below.
    engine::Sprite* sprites[2] = {whole, overlay};
    for (int i = 0; i < 2; ++i) {
        sprites[i]->setColor(engine::Color3B(40, 160, 90));
        drawn[i] = testsupport::drawIntoTarget(sprites[i], 256);
        // Read right after its own drawing, before the next one is measured.
        fill[i] = renderer->getDrawnPixels();
    }
    // The renderer belongs to the director and is used by later tests too, so measuring is
    // switched off again.
    renderer->setMeasureFill(false);
    EXPECT_EQ(drawn[1].drawCalls, 1u);
    // The parts must fill less than 60 % of what the whole picture does; otherwise splitting it
    // would gain little.
    EXPECT_LT(fill[1], fill[0] * 0.6);
    int shown = 0, differing = 0;
    for (size_t i = 0; i < drawn[0].data.size(); ++i) {
        if (drawn[0].data[i] != 0) ++shown;
        // A difference of 1 is allowed for rounding, as the parts are drawn from other corners
        // than the whole.
        if (std::abs(drawn[0].data[i] - drawn[1].data[i]) > 1) ++differing;
    }
    // Guards against an empty pass: two blank targets would also show no difference.
    EXPECT_GT(shown, 1000);
    EXPECT_EQ(differing, 0);
}

}  // namespace
