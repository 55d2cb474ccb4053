/*
 * Parses the configuration XML into tuning fields and a nested catalogue, and passes settings,
 * progress and account calls on to two store members. Both ways in, a file path and a text, end in
 * load, which runs read and turns its first problem into the load error. Callers should check
 * isLoaded before they use the tuning values or the catalogue, since a failed load empties the
 * catalogue but leaves numbers already read. Catalogue entries are kept as strings, and the stage
 * colour is converted again each time it is asked for. The stores do not depend on the XML, except
 * that one tuning flag can override the stored unlock state.
 */
#include "app/GameConfiguration.h"

#include <rapidxml/rapidxml.hpp>

#include <locale.h>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>

#include "app/TextFile.h"
#include "app/TuningRanges.h"
#include "engine/base/Log.h"
#include "engine/base/XmlNesting.h"
#include "engine/system/FileUtils.h"

namespace {

// rapidxml recurses once per nesting level; the configuration is four levels deep.
constexpr int kMaxNesting = 32;

// strtod and strtol in the "C" locale, whatever the process locale says ("0.5" is never "0,5").
locale_t cLocale() {
    // Created once and kept, so repeated conversions do not allocate a new locale each time.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// A decimal integer with optional leading blanks and sign; anything after the digits is ignored.
// False when there are no digits or the number does not fit an int.
bool parseColorComponent(const std::string& text, int& out) {
    // strtol_l does not reset errno on success, so an ERANGE left by an earlier call would make a
    // good number look too large.
    errno = 0;
    char* end = nullptr;
    long value = strtol_l(text.c_str(), &end, 10, cLocale());
    // Without digits, end stays at the start of the text. The int limits matter where long has 64
    // bits: "3000000000" fits a long there but not an int. "255abc" yields 255, "abc" fails.
    if (end == text.c_str() || errno == ERANGE || value > INT_MAX || value < INT_MIN) return false;
    out = static_cast<int>(value);
    return true;
}

using XmlNode = rapidxml::xml_node<char>;

// The result points into the parsed text, so it is valid only while the document and its buffer
// live. Null means the attribute is absent; an attribute with an empty value gives an empty
// string.
const char* attribute(XmlNode* node, const char* name) {
    rapidxml::xml_attribute<char>* a = node->first_attribute(name);
    return a ? a->value() : nullptr;
}

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

}  // namespace

// The override is looked up on each call, so it takes effect even after the shared object exists,
// and it does not cause that object to be created. The shared object is built once, so a failed
// load is remembered too and is not tried again.
GameConfiguration* GameConfiguration::get() {
    if (GameConfiguration* installed = Override::installed()) return installed;
    // Created on first use and kept for the life of the process.
    static GameConfiguration* instance =
        new GameConfiguration(engine::FileUtils::getInstance()->fullPathForFilename(FILE_NAME));
    return instance;
}

GameConfiguration::GameConfiguration(const std::string& fullPath) {
    // An empty path stands for a file that was not found. Returning here keeps that message apart
    // from the one read gives for an empty or unreadable file.
    if (fullPath.empty()) {
        _loadError = std::string(FILE_NAME) + ": not found in the assets";
        return;
    }
    load(loadFile(fullPath), fullPath);
}

std::unique_ptr<GameConfiguration> GameConfiguration::fromText(const std::string& text, const std::string& fileName) {
    // The default constructor is private, which std::make_unique cannot reach, hence the plain
    // new.
    std::unique_ptr<GameConfiguration> configuration(new GameConfiguration());
    std::vector<char> buffer;
    buffer.reserve(text.size() + 1);
    for (char c : text) {
        // Nothing replaces the removed line break: "a\nb" becomes "ab". A text passed in must
        // therefore not rely on a line break alone to separate two attributes. Carriage returns
        // are kept.
        if (c != '\n') buffer.push_back(c);
    }
    // rapidxml parses up to a zero byte, so the buffer must end with one.
    buffer.push_back('\0');
    configuration->load(std::move(buffer), fileName);
    return configuration;
}

// Takes the text by value because parsing writes into it. It is meant to run once per object, as
// nothing is cleared before reading starts.
void GameConfiguration::load(std::vector<char> text, const std::string& fileName) {
    std::string problem;
    if (!read(text, problem)) {
        _loadError = fileName + ": " + problem;
        // A problem can turn up after some worlds were stored, so the partial catalogue is dropped
        // and queries on it throw instead of answering from half a file.
        _worlds.clear();
        _allStages.clear();
    }
}

bool GameConfiguration::read(std::vector<char>& text, std::string& problem) {
    // A size of 1 is just the terminator, which is what fromText produces for an empty text.
    if (text.size() <= 1) {
        problem = "missing, empty or unreadable";
        return false;
    }
    // Must come before the parse: running out of stack in the parser's recursion is not an
    // exception that the catch below could handle.
    if (!engine::xmlNestingWithinLimit(std::string_view(text.data(), text.size()), kMaxNesting)) {
        problem = "elements nested too deeply";
        return false;
    }
    // Declared outside the try block because the nodes are used to the end of this method. They
    // point into text, which must not be changed or resized meanwhile.
    rapidxml::xml_document<char> document;
    try {
        // Without data nodes, an element's text is still available through value(), and
        // next_sibling() steps from element to element without meeting stray text between them.
        document.parse<rapidxml::parse_no_data_nodes | rapidxml::parse_declaration_node>(text.data());
    } catch (const rapidxml::parse_error& error) {
        // The offset counts bytes of the buffer as parsed, so for fromText the removed line breaks
        // are not included.
        problem =
            std::string("XML error: ") + error.what() + " at byte " + std::to_string(error.where<char>() - text.data());
        return false;
    }
    // Looked up by name because an XML declaration, kept as a node of its own, can stand before
    // the root.
    XmlNode* config = document.first_node("Config");
    if (!config) {
        problem = "no <Config> root element";
        return false;
    }

    // Finds the first child of that name wherever it stands, so a repeated element is ignored. An
    // element without text gives an empty string, not null.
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
        // The order matters: element sets value, and when it fails the || stops before the null
        // pointer is passed on. Either call leaves its own message in problem.
        if (!element(name, value) || !readTuningValue(name, value, number, problem)) return false;
        out = static_cast<float>(number);
        return true;
    };
    auto readBool = [&](const char* name, bool& out) {
        const char* value = nullptr;
        if (!element(name, value)) return false;
        // Only the exact text "1" is true. "true" or an empty element reads as false without an
        // error, whereas an absent element makes the load fail.
        out = std::string(value) == "1";
        return true;
    };

    if (!readFloat("WindowResolutionX", _windowResolutionX) || !readFloat("WindowResolutionY", _windowResolutionY)) {
        return false;
    }

    // The catalogue: from the first <World>, every following sibling is a world, every element of a
    // world from its first <Stage> a stage, every element of a stage from its first <Level> a level.
    for (XmlNode* world = config->first_node("World"); world; world = world->next_sibling()) {
        // The loop steps over siblings of whatever name, so a tuning element placed after a world
        // is reported here. With <BaseSpeed> after the first <World>, the load fails with a
        // message naming it.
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
        // Elements that stand before the first <Stage> are passed over without a message; the name
        // check applies from that stage onwards.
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
                // Parsed only to prove that it is a number; the text itself is what gets stored.
                // The value is not limited to 0 ... 255 here, since getStageColor reduces it
                // later.
                if (!parseColorComponent(colour[c], unused)) {
                    problem = "stage " + quoted(stageName) + ": " + kChannels[c] + "=" + quoted(colour[c]) +
                              " is not a decimal integer";
                    return false;
                }
            }
            XmlNode* level = stage->first_node("Level");
            // Refusing an empty stage guarantees that each stored stage has a first level, which
            // getStageColor relies on.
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
                // The map's strings copy the characters, so the catalogue outlives the document
                // and its buffer. Names and colours of the stage are repeated in each of its
                // levels, and an empty <Level> element gives an empty "level_file".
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
    // The loop above does not run at all without a <World>, so its checks cannot notice that case.
    if (_worlds.empty()) {
        problem = "no <World> in <Config>";
        return false;
    }

    // Read without readFloat because the target is an int: the number arrives as a double and is
    // converted once its range has been checked.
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
    // The chain stops at the first failure, so problem describes that one element and the later
    // fields keep their initial values. By now the catalogue is filled, and load empties it again
    // if this returns false.
    return readBool("CollisionEnabled", _collisionEnabled) &&
           readBool("LevelUnlockingEnabled", _levelUnlockingEnabled) &&
           readBool("DevelopmentUIEnabled", _developmentUIEnabled) && readFloat("BaseSpeed", _baseSpeed) &&
           readFloat("RotationSpeed", _rotationSpeed) && readFloat("BoostSpeed", _boostSpeed) &&
           readFloat("BoostAcceleration", _boostAcceleration) && readFloat("BoostDeacceleration", _boostDeacceleration);
}

// --- catalogue ---------------------------------------------------------------------------------

std::vector<GameConfiguration::Stage> GameConfiguration::getStages(int world) const {
    // A negative index becomes a huge size_t and makes at() throw, just like one past the end. The
    // result is a copy, so changing it does not affect the catalogue.
    return _worlds.at(static_cast<size_t>(world));
}

std::vector<GameConfiguration::Level> GameConfiguration::getLevels(int world, int stage) const {
    return _worlds.at(static_cast<size_t>(world)).at(static_cast<size_t>(stage));
}

std::string GameConfiguration::getLevelName(int world, int stage, int level) const {
    // The map is const here, which rules out operator[]. The last at() finds its key because read
    // stores the same seven keys for each level.
    return _worlds.at(static_cast<size_t>(world))
        .at(static_cast<size_t>(stage))
        .at(static_cast<size_t>(level))
        .at("level_name");
}

engine::Color3B GameConfiguration::getStageColor(int stage) const {
    // The colour belongs to the stage but is stored with its levels, so the first level can answer
    // for all of them.
    const Level& first = _worlds.at(0).at(static_cast<size_t>(stage)).at(0);
    int r = 0, g = 0, b = 0;
    // Checked while reading the file, so these always parse.
    (void)parseColorComponent(first.at("level_color_r"), r);
    (void)parseColorComponent(first.at("level_color_g"), g);
    (void)parseColorComponent(first.at("level_color_b"), b);
    // The mask keeps the low 8 bits: 300 becomes 44, 256 becomes 0 and -1 becomes 255.
    return {static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(g & 0xFF), static_cast<uint8_t>(b & 0xFF)};
}

bool GameConfiguration::hasNextLevel(int world, int stage, int level) const {
    const std::vector<Stage>& stages = _worlds.at(static_cast<size_t>(world));
    // For a stage other than the last, the answer is true without a look at level, so the indices
    // must come from the catalogue. In a world of 3 stages whose last has 5 levels, (2, 3) has a
    // next level and (2, 4) has none.
    if (stage != static_cast<int>(stages.size()) - 1) return true;
    return level != static_cast<int>(stages.at(static_cast<size_t>(stage)).size()) - 1;
}

// Takes no world: the first level of the first stage has no predecessor, whichever world it is in.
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

// --- settings, progress and cosmetics: the progress store ------------------------------------------

void GameConfiguration::setPreRenderBackgroundListener(std::function<void(bool)> listener) {
    // Replaces an earlier listener and does not call the new one with the current setting, so the
    // caller has to apply that itself. An empty function detaches the listener.
    _preRenderListener = std::move(listener);
}

void GameConfiguration::setApplicationStartedOnce(bool started) { _progress.setApplicationStartedOnce(started); }
bool GameConfiguration::isApplicationStartedOnce() const { return _progress.isApplicationStartedOnce(); }
void GameConfiguration::setPreRenderBackground(bool preRender) {
    // The setting goes to the store before the listener is told. There is no comparison with the
    // old value, so setting the same value again notifies again.
    _progress.setPreRenderBackground(preRender);
    if (_preRenderListener) _preRenderListener(preRender);
}
bool GameConfiguration::isPreRenderBackground() const { return _progress.isPreRenderBackground(); }
void GameConfiguration::setMusicEnabled(bool enabled) { _progress.setMusicEnabled(enabled); }
bool GameConfiguration::isMusicEnabled() const { return _progress.isMusicEnabled(); }
void GameConfiguration::setSoundEnabled(bool enabled) { _progress.setSoundEnabled(enabled); }
bool GameConfiguration::isSoundEnabled() const { return _progress.isSoundEnabled(); }

std::string GameConfiguration::levelKey(int world, int stage, int level) {
    return ProgressStore::levelKey(world, stage, level);
}
float GameConfiguration::getLevelTime(int world, int stage, int level) const {
    return _progress.getLevelTime(world, stage, level);
}
void GameConfiguration::setLevelTime(int world, int stage, int level, float seconds) {
    _progress.setLevelTime(world, stage, level, seconds);
}
int GameConfiguration::getLevelStars(int world, int stage, int level) const {
    return _progress.getLevelStars(world, stage, level);
}
void GameConfiguration::setLevelStars(int world, int stage, int level, int stars) {
    _progress.setLevelStars(world, stage, level, stars);
}
bool GameConfiguration::isLevelUnlocked(int world, int stage, int level) const {
    // With unlocking switched off the store is not consulted. The flag starts as false, so a
    // configuration whose load failed before reading it also reports each level as unlocked.
    return !_levelUnlockingEnabled || _progress.isLevelUnlockedStored(world, stage, level);
}
void GameConfiguration::setLevelUnlocked(int world, int stage, int level, bool unlocked) {
    // Written even while unlocking is switched off; the stored flag counts again once the tuning
    // value is on.
    _progress.setLevelUnlocked(world, stage, level, unlocked);
}
std::string GameConfiguration::getGhost(int world, int stage, int level) const {
    return _progress.getGhost(world, stage, level);
}
void GameConfiguration::setGhost(int world, int stage, int level, const std::string& document) {
    _progress.setGhost(world, stage, level, document);
}

void GameConfiguration::setPlayerItem(const Item& item) { _progress.setPlayerItem(item); }
void GameConfiguration::setPlayerTrailItem(const Item& item) { _progress.setPlayerTrailItem(item); }
void GameConfiguration::setPlayerParticleItem(const Item& item) { _progress.setPlayerParticleItem(item); }
GameConfiguration::Item GameConfiguration::getPlayerItem() const { return _progress.getPlayerItem(); }
GameConfiguration::Item GameConfiguration::getPlayerTrailItem() const { return _progress.getPlayerTrailItem(); }
GameConfiguration::Item GameConfiguration::getPlayerParticleItem() const { return _progress.getPlayerParticleItem(); }

std::map<std::string, std::string> GameConfiguration::getCurrentPlayerAndPlayerColorTexture() const {
    // A local copy, because operator[] adds a missing key with an empty value. That makes absent
    // and empty the same case below and leaves the stored item alone.
    Item skin = getPlayerItem();
    // Art and colour layer belong together: both stored, or both defaults.
    if (!skin["player"].empty() && !skin["color"].empty()) {
        return {{"player", skin["player"]}, {"color", skin["color"]}};
    }
    // Also reached when just one of the two is stored: a "player" path with an empty "color" gives
    // both defaults, not a mixture.
    return {{"player", getDefaultPlayerTexture()}, {"color", getDefaultPlayerColorTexture()}};
}

std::string GameConfiguration::getCurrentPlayerTrailTexture() const {
    // The item is a temporary, so the path is copied into a string before the item is destroyed at
    // the end of the statement.
    std::string trail = getPlayerTrailItem()["trail"];
    return trail.empty() ? getDefaultPlayerTrailTexture() : trail;
}

std::string GameConfiguration::getCurrentPlayerParticleTexture() const {
    std::string particle = getPlayerParticleItem()["particle"];
    return particle.empty() ? getDefaultPlayerParticleTexture() : particle;
}

// --- account: the account store ------------------------------------------------------------------

std::string GameConfiguration::getService() const { return _account.getService(); }
// Account values are not cached in this class. These accessors and getAccountStore() reach the
// same _account object.
void GameConfiguration::setService(const std::string& service) { _account.setService(service); }
std::string GameConfiguration::getUserId() const { return _account.getUserId(); }
void GameConfiguration::setUserId(const std::string& userId) { _account.setUserId(userId); }
std::string GameConfiguration::getGoogleToken() const { return _account.getGoogleToken(); }
void GameConfiguration::setGoogleToken(const std::string& token) { _account.setGoogleToken(token); }
std::string GameConfiguration::getFacebookToken() const { return _account.getFacebookToken(); }
void GameConfiguration::setFacebookToken(const std::string& token) { _account.setFacebookToken(token); }
std::string GameConfiguration::getTwitterToken() const { return _account.getTwitterToken(); }
void GameConfiguration::setTwitterToken(const std::string& token) { _account.setTwitterToken(token); }
std::string GameConfiguration::getTwitterTokenSecret() const { return _account.getTwitterTokenSecret(); }
void GameConfiguration::setTwitterTokenSecret(const std::string& secret) { _account.setTwitterTokenSecret(secret); }
std::string GameConfiguration::getUserPictureUrl() const { return _account.getUserPictureUrl(); }
void GameConfiguration::setUserPictureUrl(const std::string& url) { _account.setUserPictureUrl(url); }
bool GameConfiguration::isTokenAvailable() const { return _account.isTokenAvailable(); }
