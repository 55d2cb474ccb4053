/*
 * Wraps the scrambling and the Base64 step around a store's string entries; reading undoes them in
 * reverse order and needs the secret used for writing.
 */
#include "app/UserEncryptionUtil.h"

#include <cstring>

#include "app/Base64.h"
#include "app/EncryptionUtil.h"
#include "engine/system/UserDefault.h"

void UserEncryptionUtil::setStringForKey(engine::UserDefault* store, const std::string& key, const std::string& value,
                                         const std::string& secret) {
    if (!store) return;
    std::string scrambled(value.c_str());  // up to the first zero byte
    EncryptionUtil::Encrypt(scrambled, secret);
    // Scrambled bytes can take values, zero included, that do not suit a text entry, so they are
    // encoded first.
    store->setStringForKey(key, base64Encode(scrambled));
    store->flush();
}

std::string UserEncryptionUtil::getStringForKey(engine::UserDefault* store, const std::string& key,
                                                const std::string& secret) {
    if (!store) return {};
    std::string value = base64Decode(store->getStringForKey(key, ""));
    EncryptionUtil::Decrypt(value, secret);
    return value;
}
