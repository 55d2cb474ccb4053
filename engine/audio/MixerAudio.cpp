/*
 * Decodes WAV files to mono 16-bit samples and feeds them through AudioMix to SDL's audio
 * callback. A play call opens the device on demand, finds or decodes the sound on the calling
 * thread, and only then takes DeviceLock to hand it to the mix. SDL's thread enters through fill,
 * which touches nothing but the mix, so the effect cache, the file names and the flags are used
 * without the lock.
 */
#include "engine/audio/MixerAudio.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/system/FileUtils.h"

namespace engine {

namespace {

std::unique_ptr<MixerAudio>& sharedInstance() {
    static std::unique_ptr<MixerAudio> instance;
    return instance;
}

bool g_headless = false;

// Holds the device's callback off while the mix changes.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : _device(device) { SDL_LockAudioDevice(_device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(_device); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID _device;
};

}  // namespace

MixerAudio* MixerAudio::shared() {
    auto& instance = sharedInstance();
    if (!instance) instance = std::make_unique<MixerAudio>();
    return instance.get();
}

// Pointers handed out by shared dangle after this; a later call to shared builds a new player,
// which opens the device again on first use.
void MixerAudio::destroyShared() { sharedInstance().reset(); }

void MixerAudio::setHeadless(bool headless) { g_headless = headless; }

MixerAudio::~MixerAudio() { close(); }

bool MixerAudio::open() {
    if (_device != 0) return true;
    if (_failed) return false;
    // SDL picks its driver when the audio subsystem starts, so the hint must be set before
    // SDL_InitSubSystem.
    if (g_headless && !std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("Sound: no sound device (%s): the game plays silently", SDL_GetError());
        _failed = true;
        return false;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = FREQUENCY;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // One callback asks for 1024 samples, about 46 ms at 22050 Hz, which is also roughly the step
    // in which new sounds can start.
    want.samples = 1024;
    want.callback = &MixerAudio::fill;
    want.userdata = this;
    // No changes allowed: SDL converts the mix to what the hardware takes.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (_device == 0) {
        log("Sound: the sound device cannot be opened (%s): the game plays silently", SDL_GetError());
        // Undoes the SDL_InitSubSystem above here, because close returns early while _device is 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _failed = true;
        return false;
    }
    // SDL opens a device paused; the callback starts running only after this call.
    SDL_PauseAudioDevice(_device, 0);
    log("Sound: playing through the \"%s\" device", SDL_GetCurrentAudioDriver());
    return true;
}

void MixerAudio::close() {
    if (_device == 0) return;
    SDL_CloseAudioDevice(_device);  // the callback has returned for the last time
    _device = 0;
    // With the callback gone, the mix can be emptied without DeviceLock.
    _mix.stopEffects();
    _mix.setMusic(nullptr);
    _effects.clear();
    _musicFile.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::fill(void* self, uint8_t* stream, int length) {
    // The device's format is the mix's own: 16-bit samples.
    auto* out = reinterpret_cast<int16_t*>(stream);
    // SDL gives the length in bytes: 2048 bytes are 1024 samples.
    static_cast<MixerAudio*>(self)->_mix.mix(out, static_cast<size_t>(length > 0 ? length : 0) / sizeof(int16_t));
}

std::shared_ptr<const Sound> MixerAudio::readSound(const std::string& path, std::string& error) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) {
        error = SDL_GetError();
        return nullptr;
    }
    const Sint64 size = SDL_RWsize(file);
    if (size > MAX_FILE_SIZE) {
        SDL_RWclose(file);
        error = "larger than a sound may be (" + std::to_string(MAX_FILE_SIZE / (1024 * 1024)) + " MB)";
        return nullptr;
    }
    SDL_AudioSpec fileFormat;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    // The argument 1 makes SDL close the file, also when loading fails, so no path below closes it
    // again.
    if (!SDL_LoadWAV_RW(file, 1, &fileFormat, &data, &bytes)) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioCVT cvt;
    if (!data || bytes == 0 ||
        SDL_BuildAudioCVT(&cvt, fileFormat.format, fileFormat.channels, fileFormat.freq, AUDIO_S16SYS, 1, FREQUENCY) <
            0) {
        error = data && bytes != 0 ? SDL_GetError() : "no samples in it";
        SDL_FreeWAV(data);
        return nullptr;
    }
    // SDL converts in place, in a buffer len_mult times the file's samples (a conversion that is not
    // needed leaves them as they are).
    auto sound = std::make_shared<Sound>();
    // The + 1 rounds an odd byte count up to a whole sample, so the copy below fits: 5 bytes with
    // len_mult 1 give 3 samples, or 6 bytes.
    sound->samples.resize((static_cast<size_t>(bytes) * static_cast<size_t>(cvt.len_mult) + 1) / sizeof(int16_t));
    std::memcpy(sound->samples.data(), data, bytes);
    SDL_FreeWAV(data);
    cvt.buf = reinterpret_cast<Uint8*>(sound->samples.data());
    cvt.len = static_cast<int>(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // len_cvt is the converted size in bytes. One second of 16-bit stereo at 44100 Hz goes in as
    // 176400 bytes and comes out as about 44100, or 22050 samples.
    sound->samples.resize(static_cast<size_t>(cvt.len_cvt > 0 ? cvt.len_cvt : 0) / sizeof(int16_t));
    if (sound->samples.empty()) {
        error = "no samples in it";
        return nullptr;
    }
    // Effects stay cached until the device closes, so the spare room needed for converting is
    // given back.
    sound->samples.shrink_to_fit();
    return sound;
}

bool MixerAudio::loadEffect(const std::string& file, std::string& error) {
    if (_effects.count(file)) return true;
    if (_device == 0) {
        error = "no sound device";
        return false;
    }
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        error = "no such file";
        return false;
    }
    std::shared_ptr<const Sound> sound = readSound(path, error);
    if (!sound) return false;
    _effects[file] = std::move(sound);
    return true;
}

float MixerAudio::getEffectLength(const std::string& file) const {
    auto it = _effects.find(file);
    if (it == _effects.end()) return 0.f;
    // The samples are mono, so their count divided by the rate is the time: 11025 samples last 0.5
    // s.
    return static_cast<float>(it->second->samples.size()) / static_cast<float>(FREQUENCY);
}

void MixerAudio::playEffect(const std::string& file) {
    if (!open() || _unplayable.count(file)) return;
    std::string error;
    if (!loadEffect(file, error)) {
        // Said once per file: a broken effect is not tried again.
        if (_unplayable.insert(file).second) log("Sound: cannot play %s: %s", file.c_str(), error.c_str());
        return;
    }
    // The lock is taken only after decoding, since holding it through file access would stall the
    // callback. The lookup finds an existing entry because loadEffect succeeded. With every voice
    // busy the effect is dropped silently.
    DeviceLock lock(_device);
    _mix.play(_effects[file]);
}

void MixerAudio::playMusic(const std::string& file) {
    if (!open()) return;
    if (_musicFile == file) return;
    std::shared_ptr<const Sound> music;
    std::string error;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        error = "no such file";
    } else {
        music = readSound(path, error);
    }
    {
        DeviceLock lock(_device);
        // A null track, after a failed read, stops the one that was playing. The pointer is passed
        // as a copy because it is tested again below.
        _mix.setMusic(music);
    }
    // The name stays empty after a failure, so the next request for the same file tries again.
    _musicFile = music ? file : std::string();
    if (!music) log("Sound: cannot play the music %s: %s", file.c_str(), error.c_str());
}

void MixerAudio::stopMusic() {
    if (_device == 0) return;
    {
        DeviceLock lock(_device);
        _mix.setMusic(nullptr);
    }
    _musicFile.clear();
}

// Stays true while paused, as pause leaves _musicFile alone.
bool MixerAudio::isMusicPlaying() const { return _device != 0 && !_musicFile.empty(); }

void MixerAudio::pause() {
    // A paused device no longer calls fill, so all positions in the mix stand still. Sounds
    // started meanwhile wait in their voices until resume.
    if (_device != 0) SDL_PauseAudioDevice(_device, 1);
}

void MixerAudio::resume() {
    if (_device != 0) SDL_PauseAudioDevice(_device, 0);
}

}  // namespace engine
