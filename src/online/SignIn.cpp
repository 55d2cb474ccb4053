/*
 * Builds the address that starts a sign-in, recognises the page that ends it, and stores or clears
 * the credentials. openLoginDialog() takes its address from signInAddress(), which puts a state
 * string made from the stored user id and fresh random characters at the end. readLoginResult()
 * turns the address of a reached page into a LoginResult without storing anything;
 * storeLoginResult() then writes a SUCCESS into GameConfiguration and wakes the upload queue.
 * signOut() clears one service's part again. The functions keep no state of their own, so what
 * lasts between calls lies in GameConfiguration.
 */
#include "online/SignIn.h"

#include "app/Base64.h"
#include "app/BuildSettings.h"
#include "app/Digest.h"
#include "app/GameConfiguration.h"
#include "app/Utilities.h"
#include "engine/scene/Director.h"
#include "online/Communication.h"
#include "online/JsonTree.h"
#include "online/LoginDialog.h"
#include "online/UploadQueue.h"
#include "online/WebAddress.h"

namespace {

// The size test must come first: for a text shorter than `end` the unsigned subtraction would wrap
// around and compare() would throw.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A page of the record server's own: an address that starts with "/" is put after its base URL.
std::string onServer(const std::string& base, const std::string& address) {
    return address.starts_with("/") ? base + address : address;
}

}  // namespace

std::string stateJson(const std::string& userId, const std::string& random) {
    // The digest covers the raw user id and random part, before jsonQuote() escapes them for the
    // text below.
    const std::string verify = md5Hex(userId + random + BuildSettings::stateSecret());
    return "{\"user_id\":" + jsonQuote(userId) + ",\"state\":" + jsonQuote(random) +
           ",\"verify\":" + jsonQuote(verify) + "}";
}

// URI encoding comes last because Base64 text can hold "+", "/" and "=", which have a meaning of
// their own in a query.
std::string getStateString() {
    return uriEncode(base64Encode(stateJson(GameConfiguration::get()->getUserId(), systemRandomString(16))));
}

std::string signInAddress(const std::string& service) {
    const auto base = Communication::usableBaseUrl();
    // The empty address makes openLoginDialog() return null instead of opening a dialog.
    if (!base) return {};
    // The stand-in pages approve the identity the command line names without asking.
    const std::string& standIn = BuildSettings::standInIdentity();
    // Carries its own leading "&", so it can be appended after another parameter, and an empty one
    // leaves the address as it was.
    const std::string approve = standIn.empty() ? std::string() : "&auto=" + uriEncode(standIn);
    if (service == "google") {
        // The `approve` part is added only if the configured address starts with "/", that is, if
        // onServer() placed it on the record server; an outside provider does not receive it.
        return onServer(*base, BuildSettings::googleAuthorizationUrl()) +
               "?response_type=code&scope=https://www.googleapis.com/auth/plus.login%20"
               "https://www.googleapis.com/auth/userinfo.email&client_id=" +
               BuildSettings::googleClientId() + "&redirect_uri=" + *base + "/google/login&access_type=offline" +
               (BuildSettings::googleAuthorizationUrl().starts_with("/") ? approve : "") + "&state=" + getStateString();
    }
    if (service == "facebook") {
        return onServer(*base, BuildSettings::facebookAuthorizationUrl()) +
               "?client_id=" + BuildSettings::facebookAppId() + "&response_type=code&redirect_uri=" + *base +
               "/facebook/login&scope=public_profile,email,user_friends" +
               (BuildSettings::facebookAuthorizationUrl().starts_with("/") ? approve : "") +
               "&state=" + getStateString();
    }
    // Here `approve` would come straight after the "?", so substr(1) drops its "&" and a new one
    // follows: "&auto=ann" gives "?auto=ann&state=...", and an empty one gives "?state=...".
    if (service == "twitter") {
        // The record server starts Twitter's sign-in itself (with the stand-in provider, its own page).
        return *base + "/twitter/login/request?" + (approve.empty() ? "" : approve.substr(1) + "&") +
               "state=" + getStateString();
    }
    return {};
}

LoginResult readLoginResult(const std::string& url, const std::string& baseUrl) {
    LoginResult result;
    const auto page = WebAddress::parse(url);
    const auto base = WebAddress::parse(baseUrl);
    // An address that cannot be parsed counts like a foreign page: the result stays OTHER, not
    // FAILURE.
    if (!page || !base || !page->sameOrigin(*base)) return result;
    const bool login = endsWith(page->path, "/login.jsp");
    if (!login) {
        if (endsWith(page->path, "/error.jsp")) result.page = LoginResult::Page::FAILURE;
        return result;
    }
    // Set before the checks, so that each early return below reports a failure; only a page that
    // passes them all becomes SUCCESS.
    result.page = LoginResult::Page::FAILURE;
    // Optionals tell a missing key from an empty value. If a key occurs twice, the last value
    // wins.
    std::optional<std::string> service, userId, token, secret, picture;
    for (auto& [name, value] : splitQuery(page->query)) {
        if (name == "service") service = value;
        if (name == "user_id") userId = value;
        if (name == "token") token = value;
        if (name == "token_secret") secret = value;
        if (name == "user_pic_url") picture = value;
    }
    // The picture key must be present but may be empty, while user id and token need a value.
    // "service=twitter&user_id=7&token=t&user_pic_url=" passes here and fails two lines further
    // down, for want of a token secret.
    if (!service || !userId || !token || !picture || userId->empty() || token->empty()) return result;
    if (*service != "google" && *service != "facebook" && *service != "twitter") return result;
    if (*service == "twitter" && (!secret || secret->empty())) return result;
    result.page = LoginResult::Page::SUCCESS;
    result.service = *service;
    result.userId = *userId;
    result.token = *token;
    if (*service == "twitter") result.tokenSecret = *secret;
    result.pictureUrl = *picture;
    return result;
}

void storeLoginResult(const LoginResult& result) {
    // Results of other kinds leave the stored account untouched, so a caller may pass whatever
    // readLoginResult() returned.
    if (result.page != LoginResult::Page::SUCCESS) return;
    GameConfiguration* configuration = GameConfiguration::get();
    configuration->setService(result.service);
    configuration->setUserId(result.userId);
    // Only this service's token is replaced; tokens of other services stay, so several can be
    // signed in at once.
    if (result.service == "google") configuration->setGoogleToken(result.token);
    if (result.service == "facebook") configuration->setFacebookToken(result.token);
    if (result.service == "twitter") {
        configuration->setTwitterToken(result.token);
        configuration->setTwitterTokenSecret(result.tokenSecret);
    }
    configuration->setUserPictureUrl(result.pictureUrl);
    // Runs finished while signed out of this account wait for it.
    UploadQueue::getInstance()->sendNow();
}

void signOut(const std::string& service) {
    GameConfiguration* configuration = GameConfiguration::get();
    if (service == "google") configuration->setGoogleToken("");
    if (service == "facebook") configuration->setFacebookToken("");
    if (service == "twitter") {
        configuration->setTwitterToken("");
        configuration->setTwitterTokenSecret("");
    }
    // Must follow the clearing above, so that isTokenAvailable() judges what is left. With Google
    // and Facebook signed in, leaving Google keeps the user id, and leaving Facebook afterwards
    // clears it.
    if (!configuration->isTokenAvailable()) configuration->setUserId("");
}

LoginDialog* openLoginDialog(engine::Node* parent, const std::string& service, const engine::Color3B& color, int z) {
    const std::string address = signInAddress(service);
    if (address.empty() || !parent) return nullptr;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // A visible size of 1000 by 600 gives the centre (500, 300) and a page of 800 by 480.
    LoginDialog* dialog = LoginDialog::create(address, engine::Vec2(visible.width / 2.f, visible.height / 2.f),
                                              engine::Size(visible.width * 0.8f, visible.height * 0.8f), color);
    if (dialog) parent->addChild(dialog, z);
    return dialog;
}
