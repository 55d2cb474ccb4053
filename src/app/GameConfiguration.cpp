#include "app/GameConfiguration.h"

#include <rapidxml/rapidxml.hpp>

#include <locale.h>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>

#include "app/AssetLoading.h"
#include "app/EncryptedUserDefault.h"
#include "app/TuningRanges.h"
#include "engine/base/Log.h"
#include "engine/base/XmlNesting.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace {

std::function<void(bool)>& renderWholeBackgroundHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

// rapidxml recurses once per nesting level; the configuration is four levels deep.
constexpr int kMaxNesting = 32;

// strtod and strtol in the "C" locale, whatever the process locale says ("0.5" is never "0,5").
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// A decimal integer with optional leading blanks and sign; anything after the digits is ignored.
// False when there are no digits or the number does not fit an int.
bool parseColorComponent(const std::string& text, int& out) {
    errno = 0;
    char* end = nullptr;
    long value = strtol_l(text.c_str(), &end, 10, cLocale());
    if (end == text.c_str() || errno == ERANGE || value > INT_MAX || value < INT_MIN) return false;
    out = static_cast<int>(value);
    return true;
}

using XmlNode = rapidxml::xml_node<char>;

const char* attribute(XmlNode* node, const char* name) {
    rapidxml::xml_attribute<char>* a = node->first_attribute(name);
    return a ? a->value() : nullptr;
}

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

}  // namespace

GameConfiguration* GameConfiguration::get() {
    // Created on first use and kept for the life of the process.
    static GameConfiguration* instance =
        new GameConfiguration(engine::FileUtils::getInstance()->fullPathForFilename(FILE_NAME));
    return instance;
}

GameConfiguration::GameConfiguration(const std::string& fullPath) {
    if (fullPath.empty()) {
        _loadError = std::string(FILE_NAME) + ": not found in the assets";
        return;
    }
    load(loadFile(fullPath), fullPath);
}

std::unique_ptr<GameConfiguration> GameConfiguration::fromText(const std::string& text, const std::string& fileName) {
    std::unique_ptr<GameConfiguration> configuration(new GameConfiguration());
    std::vector<char> buffer;
    buffer.reserve(text.size() + 1);
    for (char c : text) {
        if (c != '\n') buffer.push_back(c);
    }
    buffer.push_back('\0');
    configuration->load(std::move(buffer), fileName);
    return configuration;
}

void GameConfiguration::load(std::vector<char> text, const std::string& fileName) {
    std::string problem;
    if (!read(text, problem)) {
        _loadError = fileName + ": " + problem;
        _worlds.clear();
        _allStages.clear();
    }
}

bool GameConfiguration::read(std::vector<char>& text, std::string& problem) {
    if (text.size() <= 1) {
        problem = "missing, empty or unreadable";
        return false;
    }
    if (!engine::xmlNestingWithinLimit(std::string_view(text.data(), text.size()), kMaxNesting)) {
        problem = "elements nested too deeply";
        return false;
    }
    rapidxml::xml_document<char> document;
    try {
        document.parse<rapidxml::parse_no_data_nodes | rapidxml::parse_declaration_node>(text.data());
    } catch (const rapidxml::parse_error& error) {
        problem =
            std::string("XML error: ") + error.what() + " at byte " + std::to_string(error.where<char>() - text.data());
        return false;
    }
    XmlNode* config = document.first_node("Config");
    if (!config) {
        problem = "no <Config> root element";
        return false;
    }

    auto element = [&](const char* name, const char*& value) {
        XmlNode* node = config->first_node(name);
        if (!node) {
            problem = std::string("missing element <") + name + "> in <Config>";
            return false;
        }
        value = node->value();
        return true;
    };
    // Every number must be one and lie within its range (TuningRanges.h).
    auto readFloat = [&](const char* name, float& out) {
        const char* value = nullptr;
        double number = 0.0;
        if (!element(name, value) || !readTuningValue(name, value, number, problem)) return false;
        out = static_cast<float>(number);
        return true;
    };
    auto readBool = [&](const char* name, bool& out) {
        const char* value = nullptr;
        if (!element(name, value)) return false;
        out = std::string(value) == "1";
        return true;
    };

    if (!readFloat("WindowResolutionX", _windowResolutionX) || !readFloat("WindowResolutionY", _windowResolutionY)) {
        return false;
    }

    // The catalogue: from the first <World>, every following sibling is a world, every element of a
    // world from its first <Stage> a stage, every element of a stage from its first <Level> a level.
    for (XmlNode* world = config->first_node("World"); world; world = world->next_sibling()) {
        if (std::string(world->name()) != "World") {
            problem =
                "<" + std::string(world->name()) + "> after the first <World> (the World elements must come last)";
            return false;
        }
        const char* worldName = attribute(world, "name");
        if (!worldName) {
            problem = "a <World> without a name attribute";
            return false;
        }
        XmlNode* stage = world->first_node("Stage");
        if (!stage) {
            problem = "world " + quoted(worldName) + " has no <Stage>";
            return false;
        }
        for (; stage; stage = stage->next_sibling()) {
            if (std::string(stage->name()) != "Stage") {
                problem = "<" + std::string(stage->name()) + "> in world " + quoted(worldName) +
                          " where a <Stage> is expected";
                return false;
            }
            const char* stageName = attribute(stage, "name");
            if (!stageName) {
                problem = "a <Stage> of world " + quoted(worldName) + " without a name attribute";
                return false;
            }
            const char* colour[3] = {attribute(stage, "r"), attribute(stage, "g"), attribute(stage, "b")};
            static constexpr const char* kChannels[3] = {"r", "g", "b"};
            for (int c = 0; c < 3; ++c) {
                int unused = 0;
                if (!colour[c]) {
                    problem = "stage " + quoted(stageName) + " has no " + kChannels[c] + " attribute";
                    return false;
                }
                if (!parseColorComponent(colour[c], unused)) {
                    problem = "stage " + quoted(stageName) + ": " + kChannels[c] + "=" + quoted(colour[c]) +
                              " is not a decimal integer";
                    return false;
                }
            }
            XmlNode* level = stage->first_node("Level");
            if (!level) {
                problem = "stage " + quoted(stageName) + " has no <Level>";
                return false;
            }
            Stage levels;
            for (; level; level = level->next_sibling()) {
                if (std::string(level->name()) != "Level") {
                    problem = "<" + std::string(level->name()) + "> in stage " + quoted(stageName) +
                              " where a <Level> is expected";
                    return false;
                }
                const char* levelName = attribute(level, "name");
                if (!levelName) {
                    problem = "a <Level> of stage " + quoted(stageName) + " without a name attribute";
                    return false;
                }
                levels.push_back(Level{{"world_name", worldName},
                                       {"stage_name", stageName},
                                       {"level_name", levelName},
                                       {"level_file", level->value()},
                                       {"level_color_r", colour[0]},
                                       {"level_color_g", colour[1]},
                                       {"level_color_b", colour[2]}});
            }
            _allStages.push_back(std::move(levels));
        }
        _worlds.push_back(_allStages);
    }
    if (_worlds.empty()) {
        problem = "no <World> in <Config>";
        return false;
    }

    const char* curveResolution = nullptr;
    double curveResolutionValue = 0.0;
    if (!readFloat("DevelopmentModeMinZoom", _developmentModeMinZoom) ||
        !readFloat("DevelopmentModeMaxZoom", _developmentModeMaxZoom) ||
        !readFloat("DevelopmentModeDefaultZoom", _developmentModeDefaultZoom) ||
        !element("CurveResolution", curveResolution) ||
        !readTuningValue("CurveResolution", curveResolution, curveResolutionValue, problem)) {
        return false;
    }
    _curveResolution = static_cast<int>(curveResolutionValue);  // a whole number of 1 ... 1000
    return readBool("CollisionEnabled", _collisionEnabled) &&
           readBool("LevelUnlockingEnabled", _levelUnlockingEnabled) &&
           readBool("DevelopmentUIEnabled", _developmentUIEnabled) && readFloat("BaseSpeed", _baseSpeed) &&
           readFloat("RotationSpeed", _rotationSpeed) && readFloat("BoostSpeed", _boostSpeed) &&
           readFloat("BoostAcceleration", _boostAcceleration) && readFloat("BoostDeacceleration", _boostDeacceleration);
}

// --- catalogue ---------------------------------------------------------------------------------

std::vector<GameConfiguration::Stage> GameConfiguration::getStages(int world) const {
    return _worlds.at(static_cast<size_t>(world));
}

std::vector<GameConfiguration::Level> GameConfiguration::getLevels(int world, int stage) const {
    return _worlds.at(static_cast<size_t>(world)).at(static_cast<size_t>(stage));
}

std::string GameConfiguration::getLevelName(int world, int stage, int level) const {
    return _worlds.at(static_cast<size_t>(world))
        .at(static_cast<size_t>(stage))
        .at(static_cast<size_t>(level))
        .at("level_name");
}

engine::Color3B GameConfiguration::getStageColor(int stage) const {
    const Level& first = _worlds.at(0).at(static_cast<size_t>(stage)).at(0);
    int r = 0, g = 0, b = 0;
    // Checked while reading the file, so these always parse.
    (void)parseColorComponent(first.at("level_color_r"), r);
    (void)parseColorComponent(first.at("level_color_g"), g);
    (void)parseColorComponent(first.at("level_color_b"), b);
    return {static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(g & 0xFF), static_cast<uint8_t>(b & 0xFF)};
}

bool GameConfiguration::hasNextLevel(int world, int stage, int level) const {
    const std::vector<Stage>& stages = _worlds.at(static_cast<size_t>(world));
    if (stage != static_cast<int>(stages.size()) - 1) return true;
    return level != static_cast<int>(stages.at(static_cast<size_t>(stage)).size()) - 1;
}

bool GameConfiguration::hasPreviousLevel(int stage, int level) const { return stage > 0 || level > 0; }

bool GameConfiguration::isFirstLevelOfStage(int /*stage*/, int level) const { return level == 0; }

bool GameConfiguration::isLastLevelOfStage(int world, int stage, int level) const {
    const Stage& levels = _worlds.at(static_cast<size_t>(world)).at(static_cast<size_t>(stage));
    return level == static_cast<int>(levels.size()) - 1;
}

// --- fixed asset paths -------------------------------------------------------------------------

std::string GameConfiguration::getFont() const { return "Fonts/Comfortaa-Bold.ttf"; }
std::string GameConfiguration::getDefaultPlayerTexture() const { return "Textures/Player/Players/default.png"; }
std::string GameConfiguration::getDefaultPlayerColorTexture() const { return "Textures/Player/Colors/default.png"; }
std::string GameConfiguration::getDefaultPlayerTrailTexture() const { return "Textures/Player/Trails/default.png"; }
std::string GameConfiguration::getDefaultPlayerParticleTexture() const {
    return "Textures/Player/Particles/default.png";
}

// --- settings and progress ---------------------------------------------------------------------
// Plain entries of the engine's key-value store (which saves what changed once per frame). The key
// names are a storage format.

namespace {

engine::UserDefault* store() { return engine::UserDefault::getInstance(); }

void saveBool(const std::string& key, bool value) { store()->setBoolForKey(key, value); }

void saveString(const std::string& key, const std::string& value) { store()->setStringForKey(key, value); }

std::string itemValue(const GameConfiguration::Item& item, const char* key) {
    auto it = item.find(key);
    if (it != item.end()) return it->second;
    engine::log("Cosmetic item without \"%s\"; stored as empty", key);
    return {};
}

}  // namespace

void GameConfiguration::setRenderWholeBackgroundHandler(std::function<void(bool)> handler) {
    renderWholeBackgroundHandler() = std::move(handler);
}

void GameConfiguration::setApplicationStartedOnce(bool started) { saveBool("applicationStartedOnce", started); }
bool GameConfiguration::isApplicationStartedOnce() const {
    return store()->getBoolForKey("applicationStartedOnce", false);
}

void GameConfiguration::setPreRenderBackground(bool preRender) {
    saveBool("preRenderBackground", preRender);
    if (renderWholeBackgroundHandler()) renderWholeBackgroundHandler()(!preRender);
}
bool GameConfiguration::isPreRenderBackground() const { return store()->getBoolForKey("preRenderBackground", true); }

void GameConfiguration::setMusicEnabled(bool enabled) { saveBool("music", enabled); }
bool GameConfiguration::isMusicEnabled() const { return store()->getBoolForKey("music", true); }
void GameConfiguration::setSoundEnabled(bool enabled) { saveBool("sound", enabled); }
bool GameConfiguration::isSoundEnabled() const { return store()->getBoolForKey("sound", true); }

std::string GameConfiguration::levelKey(int world, int stage, int level) {
    return std::to_string(world) + "_" + std::to_string(stage) + "_" + std::to_string(level);
}

float GameConfiguration::getLevelTime(int world, int stage, int level) const {
    return store()->getFloatForKey(levelKey(world, stage, level) + "_time", 0.f);
}
void GameConfiguration::setLevelTime(int world, int stage, int level, float seconds) {
    store()->setFloatForKey(levelKey(world, stage, level) + "_time", seconds);
}

int GameConfiguration::getLevelStars(int world, int stage, int level) const {
    return store()->getIntegerForKey(levelKey(world, stage, level) + "_stars", 0);
}
void GameConfiguration::setLevelStars(int world, int stage, int level, int stars) {
    store()->setIntegerForKey(levelKey(world, stage, level) + "_stars", stars);
}

bool GameConfiguration::isLevelUnlocked(int world, int stage, int level) const {
    if (!_levelUnlockingEnabled) return true;
    return store()->getBoolForKey(levelKey(world, stage, level) + "_unlocked", false);
}
void GameConfiguration::setLevelUnlocked(int world, int stage, int level, bool unlocked) {
    saveBool(levelKey(world, stage, level) + "_unlocked", unlocked);
}

std::string GameConfiguration::getGhost(int world, int stage, int level) const {
    return store()->getStringForKey(levelKey(world, stage, level) + "_ghost", "");
}
void GameConfiguration::setGhost(int world, int stage, int level, const std::string& document) {
    saveString(levelKey(world, stage, level) + "_ghost", document);
}

// --- equipped cosmetics ------------------------------------------------------------------------

void GameConfiguration::setPlayerItem(const Item& item) {
    store()->setStringForKey("player_item_id", itemValue(item, "item_id"));
    store()->setStringForKey("player_name", itemValue(item, "name"));
    store()->setStringForKey("player_description", itemValue(item, "description"));
    store()->setStringForKey("player_player_texture", itemValue(item, "player"));
    store()->setStringForKey("player_color_texture", itemValue(item, "color"));
}

void GameConfiguration::setPlayerTrailItem(const Item& item) {
    store()->setStringForKey("trail_item_id", itemValue(item, "item_id"));
    store()->setStringForKey("trail_name", itemValue(item, "name"));
    store()->setStringForKey("trail_description", itemValue(item, "description"));
    store()->setStringForKey("trail_trail_texture", itemValue(item, "trail"));
}

void GameConfiguration::setPlayerParticleItem(const Item& item) {
    store()->setStringForKey("particle_item_id", itemValue(item, "item_id"));
    store()->setStringForKey("particle_name", itemValue(item, "name"));
    store()->setStringForKey("particle_description", itemValue(item, "description"));
    store()->setStringForKey("particle_particle_texture", itemValue(item, "particle"));
}

GameConfiguration::Item GameConfiguration::getPlayerItem() const {
    return {{"item_id", store()->getStringForKey("player_item_id", "")},
            {"name", store()->getStringForKey("player_name", "")},
            {"description", store()->getStringForKey("player_description", "")},
            {"player", store()->getStringForKey("player_player_texture", "")},
            {"color", store()->getStringForKey("player_color_texture", "")}};
}

GameConfiguration::Item GameConfiguration::getPlayerTrailItem() const {
    return {{"item_id", store()->getStringForKey("trail_item_id", "")},
            {"name", store()->getStringForKey("trail_name", "")},
            {"description", store()->getStringForKey("trail_description", "")},
            {"trail", store()->getStringForKey("trail_trail_texture", "")}};
}

GameConfiguration::Item GameConfiguration::getPlayerParticleItem() const {
    return {{"item_id", store()->getStringForKey("particle_item_id", "")},
            {"name", store()->getStringForKey("particle_name", "")},
            {"description", store()->getStringForKey("particle_description", "")},
            {"particle", store()->getStringForKey("particle_particle_texture", "")}};
}

std::map<std::string, std::string> GameConfiguration::getCurrentPlayerAndPlayerColorTexture() const {
    Item skin = getPlayerItem();
    // Art and colour layer belong together: both stored, or both defaults.
    if (!skin["player"].empty() && !skin["color"].empty()) {
        return {{"player", skin["player"]}, {"color", skin["color"]}};
    }
    return {{"player", getDefaultPlayerTexture()}, {"color", getDefaultPlayerColorTexture()}};
}

std::string GameConfiguration::getCurrentPlayerTrailTexture() const {
    std::string trail = store()->getStringForKey("trail_trail_texture", "");
    return trail.empty() ? getDefaultPlayerTrailTexture() : trail;
}

std::string GameConfiguration::getCurrentPlayerParticleTexture() const {
    std::string particle = store()->getStringForKey("particle_particle_texture", "");
    return particle.empty() ? getDefaultPlayerParticleTexture() : particle;
}

// --- account -----------------------------------------------------------------------------------

namespace {
std::string account(const char* key) { return EncryptedUserDefault::getInstance()->getStringForKey(key); }
void setAccount(const char* key, const std::string& value) {
    EncryptedUserDefault::getInstance()->setStringForKey(key, value);
}
}  // namespace

std::string GameConfiguration::getService() const { return account("service"); }
void GameConfiguration::setService(const std::string& service) { setAccount("service", service); }
std::string GameConfiguration::getUserId() const { return account("user_id"); }
void GameConfiguration::setUserId(const std::string& userId) { setAccount("user_id", userId); }
std::string GameConfiguration::getGoogleToken() const { return account("g_token"); }
void GameConfiguration::setGoogleToken(const std::string& token) { setAccount("g_token", token); }
std::string GameConfiguration::getFacebookToken() const { return account("fb_token"); }
void GameConfiguration::setFacebookToken(const std::string& token) { setAccount("fb_token", token); }
std::string GameConfiguration::getTwitterToken() const { return account("tw_token"); }
void GameConfiguration::setTwitterToken(const std::string& token) { setAccount("tw_token", token); }
std::string GameConfiguration::getTwitterTokenSecret() const { return account("tw_token_secret"); }
void GameConfiguration::setTwitterTokenSecret(const std::string& secret) { setAccount("tw_token_secret", secret); }
std::string GameConfiguration::getUserPictureUrl() const { return account("user_pic_url"); }
void GameConfiguration::setUserPictureUrl(const std::string& url) { setAccount("user_pic_url", url); }

bool GameConfiguration::isTokenAvailable() const {
    return !getGoogleToken().empty() || !getFacebookToken().empty() || !getTwitterToken().empty() ||
           !getTwitterTokenSecret().empty();
}
