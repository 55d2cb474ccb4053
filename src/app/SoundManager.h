#pragma once
// What the game plays and when it may: the music and sound-effect switches (stored in the settings)
// and the game's sounds by name. The switches take effect at once: the music stops or starts with its
// switch, and no effect is handed to the player while the sound switch is off. Main thread only.

#include <array>

namespace engine {
class AudioPlayer;
}

class SoundManager {
public:
    enum class Effect { BUTTON_TAP, BOOST_START, CRASH, FINISH, STAR };
    static constexpr std::array<Effect, 5> EFFECTS{Effect::BUTTON_TAP, Effect::BOOST_START, Effect::CRASH,
                                                   Effect::FINISH, Effect::STAR};
    // One quiet track loops in the menus and the levels alike (made by art/sounds/make_sounds.py).
    static constexpr const char* MUSIC_FILE = "Sounds/music.wav";
    static const char* getEffectFile(Effect effect);

    static SoundManager* getInstance();

    // Writes both switches back with their current values, so the defaults are stored on first launch,
    // and starts the music when its switch is on. Calling it again changes nothing.
    void startUp();
    void setMusicEnabled(bool enabled);
    bool isMusicEnabled() const;
    void setSoundEnabled(bool enabled);
    bool isSoundEnabled() const;

    // Plays `effect` when the sound switch is on.
    void playEffect(Effect effect);
    // The application went to the background / came back: everything that sounds holds still meanwhile.
    void pauseAll();
    void resumeAll();

    // Where the sounds go: null (the default) is the engine's shared mixer. Not owned; must outlive its
    // use here (a test sets it back to null).
    void setAudioPlayer(engine::AudioPlayer* player);

private:
    SoundManager() = default;
    engine::AudioPlayer* player() const;
    void updateMusic();

    engine::AudioPlayer* _player = nullptr;
    bool _started = false;  // the music belongs to the run from startUp on
};
