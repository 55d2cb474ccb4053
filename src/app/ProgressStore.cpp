/*
 * Turns each setting, level result and equipped cosmetic into one or more typed entries of a
 * key-value store. The object holds no values of its own: getters and setters both go through
 * store(), so two ProgressStore objects over the same store see each other's changes. Level
 * entries take their key from levelKey plus a suffix, cosmetics a prefix for their slot. A getter
 * passes the default along with the key, so a missing entry needs no separate check.
 */
#include "app/ProgressStore.h"

#include "engine/base/Log.h"
#include "engine/system/UserDefault.h"

namespace {

// Looks the key up with find rather than operator[], as the item is const and must not gain an
// entry. Only an absent key is logged; one that is present with an empty value passes silently.
std::string itemValue(const ProgressStore::Item& item, const char* key) {
    auto it = item.find(key);
    if (it != item.end()) return it->second;
    engine::log("Cosmetic item without \"%s\"; stored as empty", key);
    return {};
}

}  // namespace

void ProgressStore::setApplicationStartedOnce(bool started) {
    store()->setBoolForKey("applicationStartedOnce", started);
}
bool ProgressStore::isApplicationStartedOnce() const { return store()->getBoolForKey("applicationStartedOnce", false); }

void ProgressStore::setPreRenderBackground(bool preRender) { store()->setBoolForKey("preRenderBackground", preRender); }
// Unlike the started flag, this one and the two sound switches read as true until something is
// stored.
bool ProgressStore::isPreRenderBackground() const { return store()->getBoolForKey("preRenderBackground", true); }

void ProgressStore::setMusicEnabled(bool enabled) { store()->setBoolForKey("music", enabled); }
bool ProgressStore::isMusicEnabled() const { return store()->getBoolForKey("music", true); }
void ProgressStore::setSoundEnabled(bool enabled) { store()->setBoolForKey("sound", enabled); }
bool ProgressStore::isSoundEnabled() const { return store()->getBoolForKey("sound", true); }

// The underscores keep the numbers apart: without them, world 1 stage 12 and world 11 stage 2
// would share entries. The callers append their own suffix, so the best time of level 2 in world
// 0, stage 1 lies under "0_1_2_time".
std::string ProgressStore::levelKey(int world, int stage, int level) {
    return std::to_string(world) + "_" + std::to_string(stage) + "_" + std::to_string(level);
}

float ProgressStore::getLevelTime(int world, int stage, int level) const {
    return store()->getFloatForKey(levelKey(world, stage, level) + "_time", 0.f);
}
// Overwrites without comparing, as do the setters for stars and ghost: a caller that wants to keep
// the best run must compare with the stored one first.
void ProgressStore::setLevelTime(int world, int stage, int level, float seconds) {
    store()->setFloatForKey(levelKey(world, stage, level) + "_time", seconds);
}

int ProgressStore::getLevelStars(int world, int stage, int level) const {
    return store()->getIntegerForKey(levelKey(world, stage, level) + "_stars", 0);
}
void ProgressStore::setLevelStars(int world, int stage, int level, int stars) {
    store()->setIntegerForKey(levelKey(world, stage, level) + "_stars", stars);
}

bool ProgressStore::isLevelUnlockedStored(int world, int stage, int level) const {
    return store()->getBoolForKey(levelKey(world, stage, level) + "_unlocked", false);
}
void ProgressStore::setLevelUnlocked(int world, int stage, int level, bool unlocked) {
    store()->setBoolForKey(levelKey(world, stage, level) + "_unlocked", unlocked);
}

std::string ProgressStore::getGhost(int world, int stage, int level) const {
    return store()->getStringForKey(levelKey(world, stage, level) + "_ghost", "");
}
void ProgressStore::setGhost(int world, int stage, int level, const std::string& document) {
    store()->setStringForKey(levelKey(world, stage, level) + "_ghost", document);
}

// Writes every field, even a missing one as empty, so nothing of the item equipped before stays
// behind. Other keys in the item are not stored.
void ProgressStore::setPlayerItem(const Item& item) {
    store()->setStringForKey("player_item_id", itemValue(item, "item_id"));
    store()->setStringForKey("player_name", itemValue(item, "name"));
    store()->setStringForKey("player_description", itemValue(item, "description"));
    // The prefix names the slot and the rest the item's key, hence the doubled word; getPlayerItem
    // reads the same name.
    store()->setStringForKey("player_player_texture", itemValue(item, "player"));
    store()->setStringForKey("player_color_texture", itemValue(item, "color"));
}

void ProgressStore::setPlayerTrailItem(const Item& item) {
    store()->setStringForKey("trail_item_id", itemValue(item, "item_id"));
    store()->setStringForKey("trail_name", itemValue(item, "name"));
    store()->setStringForKey("trail_description", itemValue(item, "description"));
    store()->setStringForKey("trail_trail_texture", itemValue(item, "trail"));
}

void ProgressStore::setPlayerParticleItem(const Item& item) {
    store()->setStringForKey("particle_item_id", itemValue(item, "item_id"));
    store()->setStringForKey("particle_name", itemValue(item, "name"));
    store()->setStringForKey("particle_description", itemValue(item, "description"));
    store()->setStringForKey("particle_particle_texture", itemValue(item, "particle"));
}

// The map holds all five keys even when nothing was ever stored; test for an empty "item_id", not
// for a missing key.
ProgressStore::Item ProgressStore::getPlayerItem() const {
    return {{"item_id", store()->getStringForKey("player_item_id", "")},
            {"name", store()->getStringForKey("player_name", "")},
            {"description", store()->getStringForKey("player_description", "")},
            {"player", store()->getStringForKey("player_player_texture", "")},
            {"color", store()->getStringForKey("player_color_texture", "")}};
}

ProgressStore::Item ProgressStore::getPlayerTrailItem() const {
    return {{"item_id", store()->getStringForKey("trail_item_id", "")},
            {"name", store()->getStringForKey("trail_name", "")},
            {"description", store()->getStringForKey("trail_description", "")},
            {"trail", store()->getStringForKey("trail_trail_texture", "")}};
}

// The map's keys are those setPlayerParticleItem expects, so a returned item can be passed
// straight back to it.
ProgressStore::Item ProgressStore::getPlayerParticleItem() const {
    return {{"item_id", store()->getStringForKey("particle_item_id", "")},
            {"name", store()->getStringForKey("particle_name", "")},
            {"description", store()->getStringForKey("particle_description", "")},
            {"particle", store()->getStringForKey("particle_particle_texture", "")}};
}

// Chosen anew at each call, so constructing a ProgressStore does not yet touch the shared store.
engine::UserDefault* ProgressStore::store() const { return _store ? _store : engine::UserDefault::getInstance(); }
