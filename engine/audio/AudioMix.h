#pragma once
// The sum of what sounds at one moment, without a device: short effects on a fixed number of voices
// and one looping music track, as mono 16-bit samples at one rate. MixerAudio runs it on SDL's audio
// thread under the device's lock; tests run it by hand.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// A decoded sound: mono 16-bit samples at the mix's rate.
struct Sound {
    std::vector<int16_t> samples;
};

class AudioMix {
public:
    explicit AudioMix(int voices) : _voices(static_cast<size_t>(voices > 0 ? voices : 1)) {}

    // Starts `sound` from its beginning on the first free voice. False when every voice is busy: then
    // it is not heard (what already sounds goes on) and nothing is kept of it.
    bool play(std::shared_ptr<const Sound> sound);
    // Replaces the music with `music` from its beginning, looping; null stops it.
    void setMusic(std::shared_ptr<const Sound> music);
    bool hasMusic() const { return _music.sound != nullptr; }
    // The effects that are still sounding (the music not counted).
    int soundingEffects() const;
    void stopEffects();

    // Writes the next `count` samples: every voice and the music summed, clipped to 16 bits, silence
    // where nothing sounds. An effect that ends frees its voice; the music starts over at its end.
    void mix(int16_t* out, size_t count);

private:
    struct Voice {
        std::shared_ptr<const Sound> sound;  // null: free
        size_t position = 0;                 // the next sample
    };

    std::vector<Voice> _voices;
    Voice _music;
    std::vector<int32_t> _sum;  // the unclipped sum of one call
};

}  // namespace engine
