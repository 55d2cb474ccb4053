#pragma once
// The state of the player's account on one sign-in service, as the record server reports it.

#include <string>

class User {
public:
    // Not logged in, every text empty.
    User() = default;
    User(bool loggedIn, std::string name, std::string pictureUrl, std::string service);

    bool isLoggedIn() const { return _loggedIn; }
    // Display name on the service.
    const std::string& getName() const { return _name; }
    // Address of the profile picture.
    const std::string& getPictureUrl() const { return _pictureUrl; }
    // "google", "facebook" or "twitter".
    const std::string& getService() const { return _service; }

    bool operator==(const User&) const = default;

private:
    bool _loggedIn = false;
    std::string _name;
    std::string _pictureUrl;
    std::string _service;
};
