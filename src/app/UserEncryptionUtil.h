#pragma once
// Scrambled string values in a key-value store: the value is XOR-scrambled with the secret, then
// Base64-encoded, and stored under its plain key name. This stored form is a storage format, and an
// obfuscation only: the key ships with every copy of the game, so it keeps the tokens from a casual
// look at the file, not from anyone who wants them (the file itself is the player's, mode 0600).

#include <string>

namespace engine {
class UserDefault;
}

class UserEncryptionUtil {
public:
    // Stores the value (up to its first zero byte) and saves the store. Does nothing without a store.
    static void setStringForKey(engine::UserDefault* store, const std::string& key, const std::string& value,
                                const std::string& secret);
    // The value, or "" when the key is absent, not Base64 of a multiple-of-4 length, or without a store.
    static std::string getStringForKey(engine::UserDefault* store, const std::string& key, const std::string& secret);
};
