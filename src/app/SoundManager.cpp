#include "app/SoundManager.h"

#include "app/GameConfiguration.h"

SoundManager* SoundManager::getInstance() {
    static SoundManager instance;
    return &instance;
}

void SoundManager::startUp() {
    setMusicEnabled(isMusicEnabled());
    setSoundEnabled(isSoundEnabled());
}

void SoundManager::setMusicEnabled(bool enabled) { GameConfiguration::get()->setMusicEnabled(enabled); }
bool SoundManager::isMusicEnabled() const { return GameConfiguration::get()->isMusicEnabled(); }
void SoundManager::setSoundEnabled(bool enabled) { GameConfiguration::get()->setSoundEnabled(enabled); }
bool SoundManager::isSoundEnabled() const { return GameConfiguration::get()->isSoundEnabled(); }
