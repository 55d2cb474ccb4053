#pragma once
// The signed-in account: the sign-in service, the user id, the tokens of the three services and the
// picture address, kept in the encrypted entries of the key-value store (values scrambled with the
// store key of the build, key names plain). Every entry defaults to the empty string; values are
// never logged.

#include <string>

class AccountStore {
public:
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
};
