#pragma once
// The music and sound-effect switches (stored in the settings; the game plays no sound itself).

class SoundManager {
public:
    static SoundManager* getInstance();

    // Writes both switches back with their current values, so the defaults are stored on first launch.
    void startUp();
    void setMusicEnabled(bool enabled);
    bool isMusicEnabled() const;
    void setSoundEnabled(bool enabled);
    bool isSoundEnabled() const;

private:
    SoundManager() = default;
};
