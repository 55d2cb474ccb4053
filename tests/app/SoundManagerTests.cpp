// The sound switches decide what reaches the audio player, at once; the shipped sounds decode.

#include "app/SoundManager.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/GameConfiguration.h"
#include "app/RecordingAudio.h"
#include "engine/audio/MixerAudio.h"
#include "support/ScopedEnv.h"

namespace {

using Effect = SoundManager::Effect;

// Drives the shared SoundManager against a RecordingAudio, which installs itself as the player
// when built and removes itself when destroyed, so the tests read from its fields what got through
// the switches. The switches are set on the manager and read back through GameConfiguration, which
// shows that they are stored. The later tests leave the manager's playback out: they open a
// MixerAudio of their own and take just the file names from SoundManager.
class SoundManagerTest : public apptest::FreshStoreTest {
protected:
    SoundManager* sound() { return SoundManager::getInstance(); }
};

TEST_F(SoundManagerTest, WithASwitchOffNothingIsQueuedForItsChannel) {
    struct Case {
        bool music, sound;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        // A new recorder for each combination starts with an empty list. It has to be installed
        // before the switches are set and startUp() runs, because those calls can already send
        // music to the player.
        apptest::RecordingAudio audio;
        sound()->setMusicEnabled(c.music);
        sound()->setSoundEnabled(c.sound);
        sound()->startUp();
        for (Effect e : SoundManager::EFFECTS) sound()->playEffect(e);
        const std::string label =
            std::string("music ") + (c.music ? "on" : "off") + ", sound " + (c.sound ? "on" : "off");
        EXPECT_EQ(audio.effects.size(), c.sound ? SoundManager::EFFECTS.size() : 0u) << label;
        if (c.sound) {
            // The total alone would miss one effect played twice and another left out. Counting by
            // file name also demands that no two effects share a file, since both would then count
            // 2.
            for (Effect e : SoundManager::EFFECTS)
                EXPECT_EQ(audio.count(e), 1) << label << " " << SoundManager::getEffectFile(e);
        }
        EXPECT_EQ(audio.music, c.music ? SoundManager::MUSIC_FILE : "") << label;
    }
}

TEST_F(SoundManagerTest, TheSwitchesTakeEffectAtOnceAndAreStored) {
    apptest::RecordingAudio audio;
    sound()->setMusicEnabled(true);
    sound()->setSoundEnabled(true);
    sound()->startUp();
    ASSERT_TRUE(audio.isMusicPlaying());

    sound()->setMusicEnabled(false);
    EXPECT_FALSE(audio.isMusicPlaying()) << "the music stops with its switch";
    EXPECT_FALSE(GameConfiguration::get()->isMusicEnabled());
    sound()->playEffect(Effect::CRASH);
    EXPECT_EQ(audio.count(Effect::CRASH), 1) << "the music switch leaves the effects alone";
    // No second startUp() is needed: the switch itself hands the music file to the player again.
    sound()->setMusicEnabled(true);
    EXPECT_EQ(audio.music, SoundManager::MUSIC_FILE) << "and starts again with it";

    sound()->setSoundEnabled(false);
    EXPECT_FALSE(GameConfiguration::get()->isSoundEnabled());
    sound()->playEffect(Effect::STAR);
    EXPECT_EQ(audio.count(Effect::STAR), 0);
    EXPECT_TRUE(audio.isMusicPlaying()) << "the sound switch leaves the music alone";
    sound()->setSoundEnabled(true);
    sound()->playEffect(Effect::STAR);
    // The request made while the switch was off is dropped, not held back; otherwise the count
    // would be 2 here.
    EXPECT_EQ(audio.count(Effect::STAR), 1);

    sound()->pauseAll();
    EXPECT_TRUE(audio.paused) << "in the background";
    sound()->resumeAll();
    EXPECT_FALSE(audio.paused);
}

// SDL's silent device: the mixer decodes and mixes as on a real one.
class ShippedSounds : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::useShippedAssets();
        // The device is this test's own: the shared player an earlier test opened is closed.
        engine::MixerAudio::destroyShared();
    }
    // As a member it is set up before SetUp() and the test body, so the driver is chosen by the
    // time a device is opened.
    testsupport::ScopedEnv _device{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(ShippedSounds, EveryEffectAndTheMusicExistAndDecode) {
    engine::MixerAudio audio;
    ASSERT_TRUE(audio.open());
    for (Effect e : SoundManager::EFFECTS) {
        const std::string file = SoundManager::getEffectFile(e);
        std::string error;
        // ASSERT, because the lengths below mean nothing for a file that did not load.
        ASSERT_TRUE(audio.loadEffect(file, error)) << file << ": " << error;
        // Short effects: heard, and over before the next of their kind.
        EXPECT_GT(audio.getEffectLength(file), 0.04f) << file;
        EXPECT_LT(audio.getEffectLength(file), 1.f) << file;
    }
    std::string error;
    // The music goes through the effect loader so that its length can be measured; playMusic()
    // then takes it by name.
    ASSERT_TRUE(audio.loadEffect(SoundManager::MUSIC_FILE, error)) << error;
    EXPECT_GT(audio.getEffectLength(SoundManager::MUSIC_FILE), 5.f) << "a loop long enough not to tire";
    audio.playMusic(SoundManager::MUSIC_FILE);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pause();
    audio.resume();
    // A pause followed by a resume must not lose the music.
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());

    // Two different failures, a file that does not exist and one that holds no audio, are both
    // answered with false.
    EXPECT_FALSE(audio.loadEffect("Sounds/no-such-sound.wav", error));
    EXPECT_FALSE(audio.loadEffect("Configuration.xml", error)) << "not a sound";
}

TEST_F(ShippedSounds, NoSoundDeviceIsNoErrorAndIsSaidOnce) {
    // Takes the place of the fixture's dummy driver for this test. SDL has no driver of this name,
    // so opening fails as on a machine without sound.
    testsupport::ScopedEnv noDevice("SDL_AUDIODRIVER", "no-such-device");
    apptest::LogCapture log;
    engine::MixerAudio audio;
    EXPECT_FALSE(audio.open());
    // After the failed open() these calls must do nothing and add no log line: one failure and
    // three requests still give a single message.
    audio.playEffect(SoundManager::getEffectFile(Effect::BUTTON_TAP));
    audio.playMusic(SoundManager::MUSIC_FILE);
    audio.playEffect(SoundManager::getEffectFile(Effect::FINISH));
    EXPECT_FALSE(audio.isMusicPlaying());
    int said = 0;
    for (const std::string& line : log.lines()) said += line.find("no sound device") != std::string::npos;
    EXPECT_EQ(said, 1) << log.all();
}

}  // namespace
