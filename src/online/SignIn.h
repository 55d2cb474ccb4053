#pragma once
// The sign-in with Google, Facebook or Twitter: the state that goes with every authorisation request,
// the services' authorisation addresses, reading the record server's result page, and signing out.
// The dialog that shows the pages is LoginDialog; the screens that open it (title screen, status bar,
// in-level account panel) use signInAddress() and openLoginDialog().
//
// The state string is the URI-encoded Base64 of {"user_id":u,"state":s,"verify":v} with u the stored
// user id, s 16 random characters from the operating system and v the MD5 of u, s and the build's
// verification constant. The digest is an obfuscation that tells the record server a game built the
// request (the constant ships with every copy), not a protection. None of its parts is logged.

#include <optional>
#include <string>

#include "engine/base/Math.h"

namespace engine {
class Node;
}

class LoginDialog;

// The state string for one authorisation request (a new random part each time).
std::string getStateString();
// The plain JSON text of the state for user id `userId` and random part `random` (exposed for tests).
std::string stateJson(const std::string& userId, const std::string& random);

// The authorisation address of "google", "facebook" or "twitter" with a fresh state string at its end;
// empty for any other service or when the record server's address is refused.
std::string signInAddress(const std::string& service);

// What a page the sign-in reached means.
struct LoginResult {
    enum class Page {
        OTHER,    // a page of the service (or any page that is not a result page of the record server)
        SUCCESS,  // the record server's login.jsp with every required key
        FAILURE,  // its error.jsp, or a login.jsp without the keys the service needs
    };
    Page page = Page::OTHER;
    std::string service, userId, token, tokenSecret, pictureUrl;  // for SUCCESS
};

// Reads the address of a finished page. Result pages count only on the record server's own origin
// (scheme, host and port of `baseUrl`) with a path ending in "/login.jsp" or "/error.jsp": a page of
// that name elsewhere is an ordinary page. The query is split into pairs first, then each value is
// percent-decoded once.
LoginResult readLoginResult(const std::string& url, const std::string& baseUrl);

// Stores a SUCCESS result: service, user id, the token (and Twitter's secret) and the picture address.
void storeLoginResult(const LoginResult& result);

// Clears the stored credentials of "google", "facebook" or "twitter" (Twitter: token and secret); when
// no service keeps a token, also the user id. The record server is not told.
void signOut(const std::string& service);

// Opens the sign-in dialog of `service` over `parent` at z-order `z`: centred, 80 % of the visible
// size, tinted `color`. The dialog, or null when there is no address to open.
LoginDialog* openLoginDialog(engine::Node* parent, const std::string& service, const engine::Color3B& color, int z);
