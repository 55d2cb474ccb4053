#pragma once
// An audio player that plays nothing and remembers what it was asked for, installed as the sound
// manager's while alive.

#include <string>
#include <vector>

#include "app/SoundManager.h"
#include "engine/audio/AudioPlayer.h"

namespace apptest {

class RecordingAudio : public engine::AudioPlayer {
public:
    RecordingAudio() { SoundManager::getInstance()->setAudioPlayer(this); }
    ~RecordingAudio() override { SoundManager::getInstance()->setAudioPlayer(nullptr); }
    RecordingAudio(const RecordingAudio&) = delete;
    RecordingAudio& operator=(const RecordingAudio&) = delete;

    void playEffect(const std::string& file) override { effects.push_back(file); }
    void playMusic(const std::string& file) override { music = file; }
    void stopMusic() override { music.clear(); }
    bool isMusicPlaying() const override { return !music.empty(); }
    void pause() override { paused = true; }
    void resume() override { paused = false; }

    int count(SoundManager::Effect effect) const {
        int n = 0;
        for (const std::string& f : effects) n += f == SoundManager::getEffectFile(effect) ? 1 : 0;
        return n;
    }

    std::vector<std::string> effects;  // in the order played
    std::string music;                 // what loops now; empty: nothing
    bool paused = false;
};

}  // namespace apptest
