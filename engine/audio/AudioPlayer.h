#pragma once
// What plays sounds: short effects on free channels and one looping music track. The shared player mixes
// them on SDL's audio device (MixerAudio.h); tests give their own. Main thread only.

#include <string>

namespace engine {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // `file` is a path the engine's FileUtils resolves (e.g. "Sounds/tap.wav"). Effects are decoded on
    // first use and kept.
    virtual void playEffect(const std::string& file) = 0;
    // Replaces what plays with `file`, looping; the same file already playing goes on undisturbed.
    virtual void playMusic(const std::string& file) = 0;
    virtual void stopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    // Everything that sounds holds still (the application went to the background) and goes on.
    virtual void pause() = 0;
    virtual void resume() = 0;
};

}  // namespace engine
