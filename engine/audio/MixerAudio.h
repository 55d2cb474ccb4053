#pragma once
// The player of the game's sounds through SDL2_mixer. The device opens on first use; when there is no
// sound device (a headless machine, CI) that is logged once and every call does nothing: no sound is
// no error. Headless runs (setHeadless) use SDL's silent "dummy" device unless SDL_AUDIODRIVER names
// another, so that they decode and mix like any run without disturbing anyone.

#include <map>
#include <set>
#include <string>

#include "engine/audio/AudioPlayer.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class MixerAudio : public AudioPlayer {
public:
    static constexpr int FREQUENCY = 22050;  // Hz, the rate the game's sounds are made at
    static constexpr int CHANNELS = 8;       // effects at once

    // The shared player; closed by destroyShared (the application does at exit).
    static MixerAudio* shared();
    static void destroyShared();
    // Before the first use: runs without a window play on the silent device.
    static void setHeadless(bool headless);

    MixerAudio() = default;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;
    ~MixerAudio() override;

    // Opens the device if it is not open yet; false when there is none (logged once).
    bool open();
    bool isOpen() const { return _open; }

    void playEffect(const std::string& file) override;
    void playMusic(const std::string& file) override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    void pause() override;
    void resume() override;

    // Decodes `file` as an effect (the device must be open); false with `error` when it cannot.
    [[nodiscard]] bool loadEffect(const std::string& file, std::string& error);
    // Length of a decoded effect in seconds (0 when not loaded).
    float getEffectLength(const std::string& file) const;

private:
    void close();

    bool _open = false;
    bool _failed = false;                        // the device could not be opened: not tried again
    std::map<std::string, Mix_Chunk*> _effects;  // owned
    std::set<std::string> _unplayable;           // effects that could not be decoded
    Mix_Music* _music = nullptr;                 // owned
    std::string _musicFile;
};

}  // namespace engine
