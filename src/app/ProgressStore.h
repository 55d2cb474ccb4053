#pragma once
// Everything the game remembers between launches but the account: the settings, the progress of every
// level (best time, stars, unlock flag, the ghost of the best run) and the equipped cosmetics. Plain
// entries of the engine's key-value store, which saves what changed once per frame; the key names are
// a storage format and are used exactly.

#include <map>
#include <string>

namespace engine {
class UserDefault;
}

class ProgressStore {
public:
    // A cosmetic item: "item_id", "name", "description" and its texture keys.
    using Item = std::map<std::string, std::string>;

    // Over `store` (not owned), or over the engine's shared store when null.
    explicit ProgressStore(engine::UserDefault* store = nullptr) : _store(store) {}

    // --- settings ------------------------------------------------------------------------------
    void setApplicationStartedOnce(bool started);
    bool isApplicationStartedOnce() const;
    void setPreRenderBackground(bool preRender);
    bool isPreRenderBackground() const;
    void setMusicEnabled(bool enabled);
    bool isMusicEnabled() const;
    void setSoundEnabled(bool enabled);
    bool isSoundEnabled() const;

    // --- progress ------------------------------------------------------------------------------
    // "world_stage_level", e.g. "0_1_2".
    static std::string levelKey(int world, int stage, int level);
    // Best time in seconds; 0 (anything <= 0.1) means none.
    float getLevelTime(int world, int stage, int level) const;
    void setLevelTime(int world, int stage, int level, float seconds);
    int getLevelStars(int world, int stage, int level) const;
    void setLevelStars(int world, int stage, int level, int stars);
    // The stored flag only (the configuration decides whether unlocking applies at all).
    bool isLevelUnlockedStored(int world, int stage, int level) const;
    void setLevelUnlocked(int world, int stage, int level, bool unlocked);
    // The ghost document of the best run; empty when none.
    std::string getGhost(int world, int stage, int level) const;
    void setGhost(int world, int stage, int level, const std::string& document);

    // --- equipped cosmetics --------------------------------------------------------------------
    // The item must hold "item_id", "name", "description" and its texture keys ("player" and
    // "color"; "trail"; "particle"); a missing key is stored as empty and logged.
    void setPlayerItem(const Item& item);
    void setPlayerTrailItem(const Item& item);
    void setPlayerParticleItem(const Item& item);
    Item getPlayerItem() const;
    Item getPlayerTrailItem() const;
    Item getPlayerParticleItem() const;

private:
    engine::UserDefault* store() const;

    engine::UserDefault* _store;  // null: the shared store
};
