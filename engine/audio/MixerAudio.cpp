#include "engine/audio/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <memory>

#include "engine/base/Log.h"
#include "engine/system/FileUtils.h"

namespace engine {

namespace {

std::unique_ptr<MixerAudio>& sharedInstance() {
    static std::unique_ptr<MixerAudio> instance;
    return instance;
}

bool g_headless = false;

}  // namespace

MixerAudio* MixerAudio::shared() {
    auto& instance = sharedInstance();
    if (!instance) instance = std::make_unique<MixerAudio>();
    return instance.get();
}

void MixerAudio::destroyShared() { sharedInstance().reset(); }

void MixerAudio::setHeadless(bool headless) { g_headless = headless; }

MixerAudio::~MixerAudio() { close(); }

bool MixerAudio::open() {
    if (_open) return true;
    if (_failed) return false;
    if (g_headless && !std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("Sound: no sound device (%s): the game plays silently", SDL_GetError());
        _failed = true;
        return false;
    }
    if (Mix_OpenAudio(FREQUENCY, AUDIO_S16SYS, 2, 1024) != 0) {
        log("Sound: the sound device cannot be opened (%s): the game plays silently", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _failed = true;
        return false;
    }
    Mix_AllocateChannels(CHANNELS);
    _open = true;
    log("Sound: playing through the \"%s\" device", SDL_GetCurrentAudioDriver());
    return true;
}

void MixerAudio::close() {
    if (!_open) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, chunk] : _effects) Mix_FreeChunk(chunk);
    _effects.clear();
    if (_music) Mix_FreeMusic(_music);
    _music = nullptr;
    _musicFile.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _open = false;
}

bool MixerAudio::loadEffect(const std::string& file, std::string& error) {
    if (_effects.count(file)) return true;
    if (!_open) {
        error = "no sound device";
        return false;
    }
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    Mix_Chunk* chunk = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
    if (!chunk) {
        error = path.empty() ? "no such file" : Mix_GetError();
        return false;
    }
    _effects[file] = chunk;
    return true;
}

float MixerAudio::getEffectLength(const std::string& file) const {
    auto it = _effects.find(file);
    if (it == _effects.end() || !_open) return 0.f;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0) return 0.f;
    const int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    return static_cast<float>(it->second->alen) / static_cast<float>(frequency * channels * bytesPerSample);
}

void MixerAudio::playEffect(const std::string& file) {
    if (!open() || _unplayable.count(file)) return;
    std::string error;
    if (!loadEffect(file, error)) {
        // Said once per file: a broken effect is not tried again.
        if (_unplayable.insert(file).second) log("Sound: cannot play %s: %s", file.c_str(), error.c_str());
        return;
    }
    Mix_PlayChannel(-1, _effects[file], 0);
}

void MixerAudio::playMusic(const std::string& file) {
    if (!open()) return;
    if (_music && _musicFile == file && Mix_PlayingMusic()) return;
    Mix_HaltMusic();
    if (_music) Mix_FreeMusic(_music);
    _music = nullptr;
    _musicFile.clear();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    _music = path.empty() ? nullptr : Mix_LoadMUS(path.c_str());
    if (!_music) {
        log("Sound: cannot play the music %s: %s", file.c_str(), path.empty() ? "no such file" : Mix_GetError());
        return;
    }
    _musicFile = file;
    Mix_PlayMusic(_music, -1);
}

void MixerAudio::stopMusic() {
    if (_open) Mix_HaltMusic();
}

bool MixerAudio::isMusicPlaying() const { return _open && Mix_PlayingMusic() != 0; }

void MixerAudio::pause() {
    if (!_open) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void MixerAudio::resume() {
    if (!_open) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

}  // namespace engine
