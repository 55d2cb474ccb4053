/*
 * Stores the account values as given, moving the texts, without validation.
 */
#include "ghost/User.h"

#include <utility>

User::User(bool loggedIn, std::string name, std::string pictureUrl, std::string service)
    : _loggedIn(loggedIn), _name(std::move(name)), _pictureUrl(std::move(pictureUrl)), _service(std::move(service)) {}
