/*
 * Passes account values to UserEncryptionUtil with the shared UserDefault and the build's store
 * key. Reading and writing must use the same key, so a build with a different one cannot recover
 * values saved earlier.
 */
#include "app/EncryptedUserDefault.h"

#include "app/BuildSettings.h"
#include "app/UserEncryptionUtil.h"
#include "engine/system/UserDefault.h"

EncryptedUserDefault* EncryptedUserDefault::getInstance() {
    static EncryptedUserDefault instance;
    return &instance;
}

void EncryptedUserDefault::setStringForKey(const std::string& key, const std::string& value) {
    UserEncryptionUtil::setStringForKey(engine::UserDefault::getInstance(), key, value, BuildSettings::storeKey());
}

std::string EncryptedUserDefault::getStringForKey(const std::string& key) const {
    return UserEncryptionUtil::getStringForKey(engine::UserDefault::getInstance(), key, BuildSettings::storeKey());
}
