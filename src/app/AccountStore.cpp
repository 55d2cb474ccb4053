/*
 * Maps each account value to a fixed key in EncryptedUserDefault. The class has no fields and
 * caches nothing: each getter reads the store and each setter writes to it, so separate
 * AccountStore objects see the same values.
 */
#include "app/AccountStore.h"

#include "app/EncryptedUserDefault.h"

namespace {
std::string account(const char* key) { return EncryptedUserDefault::getInstance()->getStringForKey(key); }
void setAccount(const char* key, const std::string& value) {
    EncryptedUserDefault::getInstance()->setStringForKey(key, value);
}
}  // namespace

// The key names below are part of the saved data. A getter and its setter must share one, and
// renaming it would leave the value saved under the old name unread.
std::string AccountStore::getService() const { return account("service"); }
void AccountStore::setService(const std::string& service) { setAccount("service", service); }
std::string AccountStore::getUserId() const { return account("user_id"); }
void AccountStore::setUserId(const std::string& userId) { setAccount("user_id", userId); }
std::string AccountStore::getGoogleToken() const { return account("g_token"); }
void AccountStore::setGoogleToken(const std::string& token) { setAccount("g_token", token); }
std::string AccountStore::getFacebookToken() const { return account("fb_token"); }
void AccountStore::setFacebookToken(const std::string& token) { setAccount("fb_token", token); }
std::string AccountStore::getTwitterToken() const { return account("tw_token"); }
void AccountStore::setTwitterToken(const std::string& token) { setAccount("tw_token", token); }
std::string AccountStore::getTwitterTokenSecret() const { return account("tw_token_secret"); }
void AccountStore::setTwitterTokenSecret(const std::string& secret) { setAccount("tw_token_secret", secret); }
std::string AccountStore::getUserPictureUrl() const { return account("user_pic_url"); }
void AccountStore::setUserPictureUrl(const std::string& url) { setAccount("user_pic_url", url); }

// Tests presence only: it neither asks a service whether a token still works nor looks at
// getService. Signing out therefore has to set all four entries to the empty string before this
// turns false.
bool AccountStore::isTokenAvailable() const {
    return !getGoogleToken().empty() || !getFacebookToken().empty() || !getTwitterToken().empty() ||
           !getTwitterTokenSecret().empty();
}
