#include "game/LevelHost.h"

#include <gtest/gtest.h>

#include "engine/text/Label.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"

namespace {

using gametest::FRAME;

class LevelHostTest : public gametest::GameFixture {};

TEST_F(LevelHostTest, StartsTheRunAtOnceShowsTheResultAndPlaysAgainOnAKey) {
    LevelHost* levelHost = LevelHost::create(0, 0, 0, gametest::fixtureLevel("corridor_finish.svg"));
    ASSERT_NE(levelHost, nullptr);
    scene()->addChild(levelHost);
    GameLayer* layer = levelHost->getGameLayer();
    EXPECT_FALSE(layer->isPaused());

    input()->keyPressed(engine::KeyCode::R);  // nothing to restart before the finish
    frames(10);
    EXPECT_GT(layer->getCurrentLevelTime(), 0.1f);

    ASSERT_GT(framesUntil([&] { return layer->getResultPopUp() != nullptr; }, 600), 0);
    engine::Node* popUp = layer->getResultPopUp();
    bool mentionsTheRecord = false;
    for (engine::Node* child : popUp->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child))
            mentionsTheRecord |= label->getString().find("New record!") != std::string::npos;
    }
    EXPECT_TRUE(mentionsTheRecord);

    input()->keyPressed(engine::KeyCode::ENTER);
    EXPECT_EQ(layer->getResultPopUp(), nullptr);
    EXPECT_FALSE(layer->isPaused());
    EXPECT_FALSE(layer->isLevelFinished());
    frame();
    EXPECT_NEAR(layer->getCurrentLevelTime(), FRAME, 1e-6f);
}

TEST_F(LevelHostTest, RefusesALevelTheCatalogueDoesNotHave) {
    EXPECT_EQ(LevelHost::create(0, 99, 0), nullptr);
    EXPECT_EQ(LevelHost::create(0, 0, -1), nullptr);
    EXPECT_EQ(LevelHost::scene(3, 0, 0), nullptr);
}

TEST_F(LevelHostTest, TheResultTextSaysHowGoodTheRunWas) {
    RunResult result;
    result.time = 12.345f;
    result.stars = 1;
    result.type = RecordType::RECORD_BROKEN;
    EXPECT_EQ(LevelHost::resultText(result, "2-3"), "Record broken!\n2-3 in 12.35 s, 1 star");
    result.stars = 3;
    result.type = RecordType::FINISHED;
    EXPECT_EQ(LevelHost::resultText(result, "2-3"), "Finished\n2-3 in 12.35 s, 3 stars");
}

}  // namespace
