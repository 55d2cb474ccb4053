// What a run makes heard: the start of every boost, a crash, the finish; nothing with the sound
// switch off.

#include <gtest/gtest.h>

#include "app/RecordingAudio.h"
#include "app/SoundManager.h"
#include "engine/input/EventDispatcher.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"

namespace {

using Effect = SoundManager::Effect;

// The recorder is a member, so it exists before SetUp runs and also hears what the base fixture
// plays. The sound switch and the key state live outside the fixture.
class GameSoundTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        gametest::GameFixture::SetUp();
        audio.effects.clear();  // the fixture's warm-up run crashes and finishes once
    }
    // This runs even when an ASSERT ends a test early, so neither a held SPACE nor a switched-off
    // sound reaches the next test.
    void TearDown() override {
        input()->keyReleased(engine::KeyCode::SPACE);
        SoundManager::getInstance()->setSoundEnabled(true);
        gametest::GameFixture::TearDown();
    }
    apptest::RecordingAudio audio;
};

TEST_F(GameSoundTest, EveryBoostSoundsOnceAtItsStart) {
    GameLayer* layer = startRun("arena.svg");
    ASSERT_NE(layer, nullptr);
    SoundManager::getInstance()->setSoundEnabled(true);
    frames(3);
    EXPECT_EQ(audio.count(Effect::BOOST_START), 0);
    input()->keyPressed(engine::KeyCode::SPACE);
    frames(20);
    EXPECT_EQ(audio.count(Effect::BOOST_START), 1) << "a held boost sounds once";
    input()->keyReleased(engine::KeyCode::SPACE);
    frames(5);
    // The key was up for five frames, so this press starts a second boost, and one frame is enough
    // for it to be counted.
    input()->keyPressed(engine::KeyCode::SPACE);
    frame();
    EXPECT_EQ(audio.count(Effect::BOOST_START), 2);
    // A boost that stops by itself at the bottom of the bar and is pressed again sounds again.
    ASSERT_GT(framesUntil([&] { return !layer->isBoosting(); }, 400), 0);
    input()->keyReleased(engine::KeyCode::SPACE);
    EXPECT_EQ(audio.count(Effect::BOOST_START), 2);
}

TEST_F(GameSoundTest, ACrashAndAFinishSoundOnce) {
    SoundManager::getInstance()->setSoundEnabled(true);
    GameLayer* wall = startRun("corridor_wall.svg");
    ASSERT_GT(framesUntil([&] { return wall->isPlayerCrashed(); }), 0);
    frames(3);
    EXPECT_EQ(audio.count(Effect::CRASH), 1);
    EXPECT_EQ(audio.count(Effect::FINISH), 0);
    // The first run leaves the scene before the second starts. The recorder is not cleared, so the
    // final CRASH count of 1 covers both runs.
    wall->removeFromParent();

    GameLayer* finish = startRun("corridor_finish.svg");
    ASSERT_GT(framesUntil([&] { return finish->isLevelFinished(); }), 0);
    frames(3);
    EXPECT_EQ(audio.count(Effect::FINISH), 1);
    EXPECT_EQ(audio.count(Effect::CRASH), 1);
}

TEST_F(GameSoundTest, WithTheSoundSwitchOffARunIsSilent) {
    SoundManager::getInstance()->setSoundEnabled(false);
    GameLayer* wall = startRun("corridor_wall.svg");
    // SPACE stays down until TearDown, so a boost, a crash and a finish all get their chance to
    // sound.
    input()->keyPressed(engine::KeyCode::SPACE);
    ASSERT_GT(framesUntil([&] { return wall->isPlayerCrashed(); }), 0);
    wall->removeFromParent();
    GameLayer* finish = startRun("corridor_finish.svg");
    ASSERT_GT(framesUntil([&] { return finish->isLevelFinished(); }), 0);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(audio.effects.empty()) << audio.effects.front();
}

}  // namespace
