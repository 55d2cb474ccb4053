#pragma once
// The player of the game's sounds on SDL's audio device, mixed by the engine (AudioMix.h): WAV files,
// decoded whole and converted to the mix's format when first used. The device opens on first use; when
// there is no sound device (a headless machine, CI) that is logged once and every call does nothing: no
// sound is no error. Headless runs (setHeadless) use SDL's silent "dummy" device unless SDL_AUDIODRIVER
// names another, so that they decode and mix like any run without disturbing anyone.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/AudioMix.h"
#include "engine/audio/AudioPlayer.h"

namespace engine {

class MixerAudio : public AudioPlayer {
public:
    static constexpr int FREQUENCY = 22050;  // Hz, the rate the game's sounds are made at (mono)
    static constexpr int CHANNELS = 8;       // effects at once
    // The longest sound file read (bytes): the game's are a few hundred kilobytes.
    static constexpr int64_t MAX_FILE_SIZE = 32 * 1024 * 1024;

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
    bool isOpen() const { return _device != 0; }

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

    // Reads the WAV file at `path` as mono 16-bit samples at FREQUENCY; null with `error` when it cannot.
    static std::shared_ptr<const Sound> readSound(const std::string& path, std::string& error);

private:
    void close();
    static void fill(void* self, uint8_t* stream, int length);

    uint32_t _device = 0;  // SDL's device id; 0 when not open
    bool _failed = false;  // the device could not be opened: not tried again
    AudioMix _mix{CHANNELS};
    std::map<std::string, std::shared_ptr<const Sound>> _effects;
    std::set<std::string> _unplayable;  // effects that could not be decoded
    std::string _musicFile;             // what _mix plays as its music; empty when none
};

}  // namespace engine
