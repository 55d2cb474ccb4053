#pragma once
// The game's configuration: tuning values and the world / stage / level catalogue read once from
// "Configuration.xml", plus the accessors of everything the game remembers between launches, which it
// hands on to its two stores: settings, per-level progress and equipped cosmetics (ProgressStore.h),
// and the signed-in account (AccountStore.h).
//
// A level is identified by the zero-based triple (world, stage, level). Catalogue queries expect
// indices taken from the catalogue and throw std::out_of_range otherwise.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AccountStore.h"
#include "app/ProgressStore.h"
#include "app/ScopedOverride.h"
#include "engine/base/Math.h"

class GameConfiguration {
public:
    // One level of the catalogue: "world_name", "stage_name", "level_name", "level_file",
    // "level_color_r", "level_color_g", "level_color_b".
    using Level = std::map<std::string, std::string>;
    using Stage = std::vector<Level>;
    using World = std::vector<Stage>;
    // A cosmetic item: "item_id", "name", "description" and its texture keys.
    using Item = ProgressStore::Item;

    static constexpr const char* FILE_NAME = "Configuration.xml";

    // The process-wide configuration; reads "Configuration.xml" from the assets on the first call.
    // When the file is missing or malformed the object holds no catalogue and getLoadError() says why.
    // While an Override lives, its configuration instead.
    static GameConfiguration* get();

    // For a test: get() returns the override's configuration (read with fromText, say) while it lives.
    using Override = ScopedOverride<GameConfiguration>;

    // Reads a configuration file given by its full path (the shared object uses the asset's path).
    explicit GameConfiguration(const std::string& fullPath);
    // Reads configuration text as if it were the file `fileName` (line breaks are removed first).
    static std::unique_ptr<GameConfiguration> fromText(const std::string& text, const std::string& fileName);
    GameConfiguration(const GameConfiguration&) = delete;
    GameConfiguration& operator=(const GameConfiguration&) = delete;

    // Empty when the file was read completely; otherwise names the file and the problem.
    const std::string& getLoadError() const { return _loadError; }
    bool isLoaded() const { return _loadError.empty(); }

    // --- tuning values -------------------------------------------------------------------------
    float getWindowResolutionX() const { return _windowResolutionX; }
    float getWindowResolutionY() const { return _windowResolutionY; }
    float getDevelopmentModeMinZoom() const { return _developmentModeMinZoom; }
    float getDevelopmentModeMaxZoom() const { return _developmentModeMaxZoom; }
    float getDevelopmentModeDefaultZoom() const { return _developmentModeDefaultZoom; }
    int getCurveResolution() const { return _curveResolution; }
    bool isCollisionEnabled() const { return _collisionEnabled; }
    bool isLevelUnlockingEnabled() const { return _levelUnlockingEnabled; }
    bool isDevelopmentUIEnabled() const { return _developmentUIEnabled; }
    // World units per second.
    float getBaseSpeed() const { return _baseSpeed; }
    // Radians per second.
    float getRotationSpeed() const { return _rotationSpeed; }
    // The extra speed at full boost (added to the base speed), world units per second.
    float getBoostSpeed() const { return _boostSpeed; }
    float getBoostAcceleration() const { return _boostAcceleration; }
    float getBoostDeacceleration() const { return _boostDeacceleration; }

    // --- catalogue -----------------------------------------------------------------------------
    std::vector<World> getWorlds() const { return _worlds; }
    std::vector<Stage> getStages(int world) const;
    std::vector<Level> getLevels(int world, int stage) const;
    // Stages over all worlds.
    int getStagesCount() const { return static_cast<int>(_allStages.size()); }
    std::string getLevelName(int world, int stage, int level) const;
    // Colour of a stage of world 0 (low 8 bits of each attribute).
    engine::Color3B getStageColor(int stage) const;
    bool hasNextLevel(int world, int stage, int level) const;
    bool hasPreviousLevel(int stage, int level) const;
    bool isFirstLevelOfStage(int stage, int level) const;
    bool isLastLevelOfStage(int world, int stage, int level) const;

    // --- fixed asset paths ---------------------------------------------------------------------
    std::string getFont() const;
    std::string getDefaultPlayerTexture() const;
    std::string getDefaultPlayerColorTexture() const;
    std::string getDefaultPlayerTrailTexture() const;
    std::string getDefaultPlayerParticleTexture() const;

    // --- settings (engine key-value store) ----------------------------------------------------
    void setApplicationStartedOnce(bool started);
    bool isApplicationStartedOnce() const;
    // Also tells the pre-render listener, which switches the shared background to live dots when
    // pre-rendering is off.
    void setPreRenderBackground(bool preRender);
    bool isPreRenderBackground() const;
    void setMusicEnabled(bool enabled);
    bool isMusicEnabled() const;
    void setSoundEnabled(bool enabled);
    bool isSoundEnabled() const;

    // The stores behind the accessors below.
    ProgressStore& getProgressStore() { return _progress; }
    AccountStore& getAccountStore() { return _account; }

    // --- progress ------------------------------------------------------------------------------
    // "world_stage_level", e.g. "0_1_2".
    static std::string levelKey(int world, int stage, int level);
    // Best time in seconds; 0 (anything <= 0.1) means none.
    float getLevelTime(int world, int stage, int level) const;
    void setLevelTime(int world, int stage, int level, float seconds);
    int getLevelStars(int world, int stage, int level) const;
    void setLevelStars(int world, int stage, int level, int stars);
    // The stored flag, or true for every level when unlocking is switched off.
    bool isLevelUnlocked(int world, int stage, int level) const;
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
    // "player" and "color": both stored paths, or both defaults.
    std::map<std::string, std::string> getCurrentPlayerAndPlayerColorTexture() const;
    std::string getCurrentPlayerTrailTexture() const;
    // The equipped particle item's texture when one is stored, else the default.
    std::string getCurrentPlayerParticleTexture() const;

    // --- account (encrypted store) -------------------------------------------------------------
    std::string getService() const;
    void setService(const std::string& service);
    std::string getUserId() const;
    void setUserId(const std::string& userId);
    std::string getGoogleToken() const;
    void setGoogleToken(const std::string& token);
    std::string getFacebookToken() const;
    void setFacebookToken(const std::string& token);
    std::string getTwitterToken() const;
    void setTwitterToken(const std::string& token);
    std::string getTwitterTokenSecret() const;
    void setTwitterTokenSecret(const std::string& secret);
    std::string getUserPictureUrl() const;
    void setUserPictureUrl(const std::string& url);
    // True when any of the Google, Facebook or Twitter tokens (or the Twitter secret) is stored.
    bool isTokenAvailable() const;

    // Called by setPreRenderBackground with the new value: the start-up wires the shared procedural
    // background to it. Without a listener only the setting is stored.
    void setPreRenderBackgroundListener(std::function<void(bool preRender)> listener);

private:
    GameConfiguration() = default;
    void load(std::vector<char> text, const std::string& fileName);
    bool read(std::vector<char>& text, std::string& problem);

    std::string _loadError;
    std::function<void(bool)> _preRenderListener;
    ProgressStore _progress;
    AccountStore _account;
    std::vector<World> _worlds;
    std::vector<Stage> _allStages;  // every stage read, over all worlds; never emptied

    float _windowResolutionX = 0.f;
    float _windowResolutionY = 0.f;
    float _developmentModeMinZoom = 0.f;
    float _developmentModeMaxZoom = 0.f;
    float _developmentModeDefaultZoom = 0.f;
    int _curveResolution = 0;
    bool _collisionEnabled = false;
    bool _levelUnlockingEnabled = false;
    bool _developmentUIEnabled = false;
    float _baseSpeed = 0.f;
    float _rotationSpeed = 0.f;
    float _boostSpeed = 0.f;
    float _boostAcceleration = 0.f;
    float _boostDeacceleration = 0.f;
};
