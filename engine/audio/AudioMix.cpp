/*
 * Sums the busy effect voices and one looping track into 32-bit totals, then clips them to 16
 * bits. A voice is free exactly while its sound pointer is null: play fills the first such voice
 * and mix empties it after the last sample. Nothing here locks, so callers on different threads
 * must exclude each other.
 */
#include "engine/audio/AudioMix.h"

#include <algorithm>
#include <limits>

namespace engine {

bool AudioMix::play(std::shared_ptr<const Sound> sound) {
    if (!sound || sound->samples.empty()) return true;  // nothing to hear: done at once
    for (Voice& voice : _voices) {
        if (voice.sound) continue;
        voice.sound = std::move(sound);
        voice.position = 0;
        return true;
    }
    return false;
}

void AudioMix::setMusic(std::shared_ptr<const Sound> music) {
    _music.sound = music && !music->samples.empty() ? std::move(music) : nullptr;
    _music.position = 0;
}

int AudioMix::soundingEffects() const {
    return static_cast<int>(
        std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.sound != nullptr; }));
}

void AudioMix::stopEffects() {
    for (Voice& voice : _voices) voice = Voice{};
}

void AudioMix::mix(int16_t* out, size_t count) {
    _sum.assign(count, 0);
    for (Voice& voice : _voices) {
        if (!voice.sound) continue;
        const std::vector<int16_t>& samples = voice.sound->samples;
        const size_t n = std::min(count, samples.size() - voice.position);
        for (size_t i = 0; i < n; ++i) _sum[i] += samples[voice.position + i];
        voice.position += n;
        // Resetting here keeps the position below the size of any held sound, so the subtraction
        // above cannot wrap.
        if (voice.position == samples.size()) voice = Voice{};
    }
    if (_music.sound) {
        const std::vector<int16_t>& samples = _music.sound->samples;
        // A track shorter than the block wraps repeatedly: 300 samples fill 1000 as 300, 300, 300
        // and 100. An empty track would loop forever, so setMusic stores null instead.
        for (size_t i = 0; i < count;) {
            const size_t n = std::min(count - i, samples.size() - _music.position);
            for (size_t k = 0; k < n; ++k) _sum[i + k] += samples[_music.position + k];
            i += n;
            _music.position += n;
            if (_music.position == samples.size()) _music.position = 0;
        }
    }
    constexpr int32_t low = std::numeric_limits<int16_t>::min(), high = std::numeric_limits<int16_t>::max();
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(std::clamp(_sum[i], low, high));
}

}  // namespace engine
