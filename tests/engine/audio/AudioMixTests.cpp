// The engine's mix of effects and music, run by hand, and the reading of WAV files into its format.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/AudioMix.h"
#include "engine/audio/MixerAudio.h"
#include "support/FreshFolder.h"

namespace {

using engine::AudioMix;
using engine::MixerAudio;
using engine::Sound;

std::shared_ptr<const Sound> sound(std::vector<int16_t> samples) {
    auto s = std::make_shared<Sound>();
    s->samples = std::move(samples);
    return s;
}

std::vector<int16_t> mixed(AudioMix& mix, size_t count) {
    std::vector<int16_t> out(count, 12345);  // not silence: every sample must be written
    mix.mix(out.data(), out.size());
    return out;
}

using Samples = std::vector<int16_t>;

// The first sample is 100 - 50 + 1 = 51 and the second 200 - 50 + 2 = 152. The music has two
// samples and starts over under the third, 300 + 1, then goes on alone with 2 and 1.
TEST(AudioMix, EffectsAndMusicAddUpAndSilenceIsWritten) {
    AudioMix mix(4);
    EXPECT_EQ(mixed(mix, 3), (Samples{0, 0, 0})) << "nothing sounds";
    ASSERT_TRUE(mix.play(sound({100, 200, 300})));
    ASSERT_TRUE(mix.play(sound({-50, -50})));
    mix.setMusic(sound({1, 2}));
    EXPECT_EQ(mixed(mix, 5), (Samples{51, 152, 301, 2, 1}));
    EXPECT_EQ(mix.soundingEffects(), 0) << "both effects ended within the call";
}

// The sums 90000 and -90000 do not fit in 16 bits and must end at the limits, not wrap around. The
// third one, 30000 - 30000 + 1, is in range and comes out unchanged.
TEST(AudioMix, SumsClipTo16Bits) {
    AudioMix mix(3);
    mix.play(sound({30000, -30000, 30000}));
    mix.play(sound({30000, -30000, -30000}));
    mix.play(sound({30000, -30000, 1}));
    EXPECT_EQ(mixed(mix, 3), (Samples{32767, -32768, 1})) << "clipped once, after the sum";
}

TEST(AudioMix, EffectsGoOnAcrossCallsAndFreeTheirVoiceAtTheirEnd) {
    AudioMix mix(2);
    // Takes one of two voices and keeps it over both calls: 1, 2 now and 3, 4, 5 later.
    ASSERT_TRUE(mix.play(sound({1, 2, 3, 4, 5})));
    EXPECT_EQ(mixed(mix, 2), (Samples{1, 2}));
    ASSERT_TRUE(mix.play(sound({10, 10, 10})));
    // With no voice free, play refuses the new sound and leaves those already sounding alone.
    EXPECT_FALSE(mix.play(sound({1000}))) << "every voice is busy";
    // The first effect goes on at its third sample while the second begins: 3 + 10, 4 + 10, 5 +
    // 10, then silence.
    EXPECT_EQ(mixed(mix, 4), (Samples{13, 14, 15, 0})) << "the one not heard left nothing behind";
    EXPECT_EQ(mix.soundingEffects(), 0);
    EXPECT_TRUE(mix.play(sound({7}))) << "the voices are free again";
    EXPECT_EQ(mixed(mix, 2), (Samples{7, 0}));
}

TEST(AudioMix, MusicLoopsWithinAndAcrossCallsAndStops) {
    AudioMix mix(1);
    mix.setMusic(sound({1, 2, 3}));
    EXPECT_TRUE(mix.hasMusic());
    EXPECT_EQ(mixed(mix, 8), (Samples{1, 2, 3, 1, 2, 3, 1, 2}));
    // The eight samples before ended on a 2, so the loop goes on with 3 and then wraps to 1. The
    // position is kept between calls.
    EXPECT_EQ(mixed(mix, 2), (Samples{3, 1}));
    mix.setMusic(sound({5, 6}));
    EXPECT_EQ(mixed(mix, 3), (Samples{5, 6, 5})) << "new music starts from its beginning";
    // Null is the way to stop the music.
    mix.setMusic(nullptr);
    EXPECT_FALSE(mix.hasMusic());
    EXPECT_EQ(mixed(mix, 2), (Samples{0, 0}));
}

// An empty or null sound counts as played: play returns true and the single voice stays free.
// False is left for the case that no voice is free.
TEST(AudioMix, EmptySoundsTakeNoVoice) {
    AudioMix mix(1);
    EXPECT_TRUE(mix.play(sound({})));
    EXPECT_TRUE(mix.play(nullptr));
    EXPECT_EQ(mix.soundingEffects(), 0);
    mix.setMusic(sound({}));
    EXPECT_FALSE(mix.hasMusic()) << "an empty loop would never move on";
    EXPECT_EQ(mixed(mix, 2), (Samples{0, 0}));
}

// A PCM WAV file of `samples` (interleaved) in `bits` bits a sample.
std::string writeWav(const std::string& path, int rate, int channels, int bits, const std::vector<int>& samples) {
    std::string data;
    for (int s : samples) {
        if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so a level of 64 is stored as
            // 192.
            data.push_back(static_cast<char>(s + 128));
        } else {
            // 16-bit samples are signed and stored low byte first.
            data.push_back(static_cast<char>(s & 0xff));
            data.push_back(static_cast<char>((s >> 8) & 0xff));
        }
    }
    // Writes the bytes low first by shifting, so the file is the same whatever the byte order of
    // the machine.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    // Bytes for one sample of every channel: 16-bit stereo gives 2 * 16 / 8 = 4.
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's header make 36, plus the samples. The fmt chunk is 16 bytes long and its format
    // 1 means PCM.
    std::string file = "RIFF" + u32(static_cast<uint32_t>(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) +
                       u16(static_cast<uint32_t>(channels)) + u32(static_cast<uint32_t>(rate)) +
                       u32(static_cast<uint32_t>(rate) * blockAlign) + u16(blockAlign) +
                       u16(static_cast<uint32_t>(bits)) + "data" + u32(static_cast<uint32_t>(data.size())) + data;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

// Mono 16-bit at the mix rate must come through sample for sample; the values include a negative
// one and the largest possible.
TEST(ReadSound, TheMixFormatIsTakenAsItIs) {
    const std::string path =
        writeWav(testsupport::freshFolder() + "/a.wav", MixerAudio::FREQUENCY, 1, 16, {0, 1000, -1000, 32767});
    std::string error;
    auto read = MixerAudio::readSound(path, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->samples, (Samples{0, 1000, -1000, 32767}));
}

TEST(ReadSound, OtherFormatsBecomeMonoAtTheMixRate) {
    struct Case {
        const char* name;
        int rate, channels, bits;
        size_t frames;
    };
    // The frames are a tenth of a second at each rate, so that all cases should end with about
    // 2205 samples; 4410 frames at twice the rate are halved.
    const Case cases[] = {
        {"stereo", MixerAudio::FREQUENCY, 2, 16, 2205},
        {"8-bit", MixerAudio::FREQUENCY, 1, 8, 2205},
        {"twice the rate", 2 * MixerAudio::FREQUENCY, 1, 16, 4410},
        {"44.1 kHz stereo", 44100, 2, 16, 4410},
    };
    const std::string folder = testsupport::freshFolder();
    for (const Case& c : cases) {
        // A tenth of a second of a steady level, so that any resampling keeps it.
        const int level = c.bits == 8 ? 64 : 8000;
        // Both channels hold the same level, so mixing them down to mono does not change it
        // either.
        const std::vector<int> samples(c.frames * static_cast<size_t>(c.channels), level);
        const std::string path = writeWav(folder + "/" + c.name + ".wav", c.rate, c.channels, c.bits, samples);
        std::string error;
        auto read = MixerAudio::readSound(path, error);
        ASSERT_TRUE(read) << c.name << ": " << error;
        // The 2 percent leave room for a resampler that gives a few samples more or less.
        EXPECT_NEAR(static_cast<double>(read->samples.size()), 2205.0, 2205.0 * 0.02)
            << c.name << ": a tenth of a second";
        // 8-bit levels are scaled up to 16 bits: 64 becomes 64 * 256 = 16384.
        const int16_t expected = c.bits == 8 ? 64 * 256 : 8000;
        // Read in the middle, away from the ends, where a resampler may fade in or out.
        const size_t middle = read->samples.size() / 2;
        EXPECT_NEAR(read->samples[middle], expected, expected / 50) << c.name;
    }
}

TEST(ReadSound, WhatIsNoSoundSaysWhy) {
    const std::string folder = testsupport::freshFolder();
    std::string error;
    EXPECT_FALSE(MixerAudio::readSound(folder + "/missing.wav", error));
    EXPECT_FALSE(error.empty());

    std::ofstream(folder + "/text.wav") << "<?xml version=\"1.0\"?><plist/>";
    // Emptied before each attempt, so that a message left from the one before cannot pass for a
    // new one.
    error.clear();
    EXPECT_FALSE(MixerAudio::readSound(folder + "/text.wav", error));
    EXPECT_FALSE(error.empty());

    // A header that promises more data than there is.
    std::string cut = writeWav(folder + "/cut.wav", 22050, 1, 16, std::vector<int>(100, 5));
    std::ifstream in(cut, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 44 bytes are exactly the header that writeWav makes. It still promises 200 bytes of samples,
    // and none follow.
    bytes.resize(44);
    std::ofstream(folder + "/cut.wav", std::ios::binary | std::ios::trunc) << bytes;
    error.clear();
    EXPECT_FALSE(MixerAudio::readSound(folder + "/cut.wav", error)) << "no samples made up";
    EXPECT_FALSE(error.empty());

    // Larger than a sound may be: refused before it is read (a sparse file costs no disk).
    const std::string large = folder + "/large.wav";
    writeWav(large, 22050, 1, 16, {1, 2});
    // Here truncate makes the file longer, to one byte over the limit. The header still describes
    // two ordinary samples, so only the file's size can be the reason for refusing it.
    ASSERT_EQ(::truncate(large.c_str(), MixerAudio::MAX_FILE_SIZE + 1), 0);
    error.clear();
    EXPECT_FALSE(MixerAudio::readSound(large, error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

}  // namespace
