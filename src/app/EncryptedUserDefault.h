#pragma once
// The account values (service, user id, tokens, picture address) in the engine's shared key-value
// store, scrambled with the store key of the build.

#include <string>

class EncryptedUserDefault {
public:
    static EncryptedUserDefault* getInstance();

    void setStringForKey(const std::string& key, const std::string& value);
    std::string getStringForKey(const std::string& key) const;

private:
    EncryptedUserDefault() = default;
};
