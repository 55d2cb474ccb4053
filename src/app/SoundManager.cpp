/*
 * Joins the stored sound switches to an audio player. The switches live in GameConfiguration and
 * are asked for at each use; this class keeps only the player pointer and whether startUp has run.
 * Music changes go through updateMusic, which does nothing before startUp.
 */
#include "app/SoundManager.h"

#include "app/GameConfiguration.h"
#include "engine/audio/MixerAudio.h"

const char* SoundManager::getEffectFile(Effect effect) {
    switch (effect) {
        case Effect::BUTTON_TAP:
            return "Sounds/tap.wav";
        case Effect::BOOST_START:
            return "Sounds/boost.wav";
        case Effect::CRASH:
            return "Sounds/crash.wav";
        case Effect::FINISH:
            return "Sounds/finish.wav";
        case Effect::STAR:
            return "Sounds/star.wav";
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // about an effect left out above.
    return "";
}

SoundManager* SoundManager::getInstance() {
    static SoundManager instance;
    return &instance;
}

void SoundManager::startUp() {
    // On the first call _started is still false, so this stores the switch without starting music;
    // updateMusic below does that.
    setMusicEnabled(isMusicEnabled());
    setSoundEnabled(isSoundEnabled());
    if (_started) return;
    _started = true;
    updateMusic();
}

void SoundManager::setMusicEnabled(bool enabled) {
    GameConfiguration::get()->setMusicEnabled(enabled);
    updateMusic();
}
bool SoundManager::isMusicEnabled() const { return GameConfiguration::get()->isMusicEnabled(); }
void SoundManager::setSoundEnabled(bool enabled) { GameConfiguration::get()->setSoundEnabled(enabled); }
bool SoundManager::isSoundEnabled() const { return GameConfiguration::get()->isSoundEnabled(); }

void SoundManager::playEffect(Effect effect) {
    if (isSoundEnabled()) player()->playEffect(getEffectFile(effect));
}

void SoundManager::pauseAll() { player()->pause(); }
void SoundManager::resumeAll() { player()->resume(); }

// Swaps the pointer only: music already playing on the previous player is not stopped here.
void SoundManager::setAudioPlayer(engine::AudioPlayer* audioPlayer) { _player = audioPlayer; }

engine::AudioPlayer* SoundManager::player() const { return _player ? _player : engine::MixerAudio::shared(); }

void SoundManager::updateMusic() {
    if (!_started) return;
    engine::AudioPlayer* out = player();
    if (isMusicEnabled()) {
        out->playMusic(MUSIC_FILE);
    } else if (out->isMusicPlaying()) {
        out->stopMusic();
    }
}
