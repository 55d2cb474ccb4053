/*
 * Takes a browser through a sign-in with an outside account and ends it with a redirect to a
 * result page. handle matches the path to a route, parses the query and passes it on. codeCallback
 * and twitterRequest check the game's state; the two callbacks spend it through useState, ask the
 * provider for the account and pass that to finish, which has the storage sign it in and sends new
 * tokens to login.jsp. Twitter's flow takes two requests, joined by a pending entry stored under
 * the hash of the request token. A callback that fails goes through fail to error.jsp.
 */
#include "SignInService.h"

#include "Avatar.h"
#include "Crypto.h"
#include "FacebookProvider.h"
#include "Form.h"
#include "GoogleProvider.h"
#include "Json.h"
#include "LocalIdentityProvider.h"
#include "Log.h"
#include "Pages.h"
#include "SignInState.h"
#include "TwitterProvider.h"
#include "Url.h"
#include "app/Utilities.h"

namespace server {

namespace {

// The kind under which twitterRequest stores a pending entry and twitterCallback asks for it; both
// must pass the same one.
constexpr const char* kTwitterRequest = "twitter_request";
constexpr size_t kTokenLength = 32;

// A missing field and an empty one both come back as "". Where mere presence matters, as with
// "error", "denied" and "deny", the callers use Form::find instead.
std::string fieldOf(const Form& form, const char* name) {
    const std::string* value = form.find(name);
    return value ? *value : std::string();
}

// The reasons of error.jsp, in words for the page.
std::string describeFailure(const std::string& code) {
    if (code == "denied") return "The sign-in was cancelled.";
    if (code == "bad_state" || code == "bad_request") return "The sign-in request was not made by the game.";
    if (code == "replayed_state") return "This sign-in was completed already.";
    if (code == "expired_state") return "The sign-in took too long.";
    if (code == "other_player") return "This account already belongs to another player.";
    if (code == "not_configured") return "This record server does not offer this service.";
    // provider_failed ends here, and so does a code not listed above: the code is read from the
    // page's address, so it can be any text.
    return "The service could not be reached or refused the sign-in.";
}

bool isService(const std::string& service) {
    return service == "google" || service == "facebook" || service == "twitter";
}

}  // namespace

// The storage and the settings are kept by reference and must outlive the service; the providers
// are owned.
SignInService::SignInService(Storage& storage, const ServerSettings& settings, Providers providers,
                             std::function<std::string()> baseUrl, std::function<int64_t()> now)
    : _storage(storage),
      _settings(settings),
      _providers(std::move(providers)),
      _baseUrl(std::move(baseUrl)),
      _now(std::move(now)) {}

SignInService::~SignInService() = default;

SignInService::Providers SignInService::makeProviders(const ServerSettings& settings, Storage& storage,
                                                      std::function<std::string()> baseUrl,
                                                      std::function<int64_t()> now) {
    // Both branches fill the same three keys, which the callbacks rely on when they look a
    // provider up with at(), since that throws on a missing key.
    Providers providers;
    if (settings.localIdentities) {
        for (const char* service : {"google", "facebook", "twitter"}) {
            // baseUrl and now are passed without std::move because each of the three rounds needs
            // them.
            providers[service] = std::make_unique<LocalIdentityProvider>(service, storage, baseUrl, now);
        }
    } else {
        providers["google"] = std::make_unique<GoogleProvider>(settings.providers);
        providers["facebook"] = std::make_unique<FacebookProvider>(settings.providers);
        providers["twitter"] = std::make_unique<TwitterProvider>(settings.providers);
    }
    return providers;
}

// Null both for an unknown service and for one served by a real provider, so the /local/ paths
// exist only with local identities.
LocalIdentityProvider* SignInService::localProvider(const std::string& service) const {
    const auto found = _providers.find(service);
    return found == _providers.end() ? nullptr : dynamic_cast<LocalIdentityProvider*>(found->second.get());
}

std::optional<ApiResponse> SignInService::handle(const ApiRequest& request) {
    const std::string& path = request.path;
    std::string service;
    enum class Route { CODE, TWITTER_REQUEST, TWITTER_CALLBACK, LOCAL_AUTHORIZE, LOCAL_APPROVE, SIGNED_IN, FAILED };
    Route route;
    if (path == "/google/login" || path == "/facebook/login") {
        route = Route::CODE;
        // For "/google/login" the second slash is at 7, so 6 characters from position 1 give
        // "google".
        service = path.substr(1, path.find('/', 1) - 1);
    } else if (path == "/twitter/login/request") {
        route = Route::TWITTER_REQUEST;
        service = "twitter";
    } else if (path == "/twitter/login/callback") {
        route = Route::TWITTER_CALLBACK;
        service = "twitter";
    } else if (path.rfind("/local/", 0) == 0) {
        // Position 7 is just past "/local/". "/local/google/authorize" has its next slash at 13,
        // which gives the service "google" and the action "/authorize".
        const size_t slash = path.find('/', 7);
        service = path.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
        const std::string action = slash == std::string::npos ? "" : path.substr(slash);
        if (!localProvider(service) || (action != "/authorize" && action != "/approve")) return std::nullopt;
        route = action == "/authorize" ? Route::LOCAL_AUTHORIZE : Route::LOCAL_APPROVE;
    } else if (path == "/login.jsp") {
        route = Route::SIGNED_IN;
    } else if (path == "/error.jsp") {
        route = Route::FAILED;
    } else {
        return std::nullopt;
    }
    // Checked only after a route has matched, so that other paths are still left to the caller
    // whatever their method.
    if (request.method != "GET") return ApiResponse::json(405, jsonError("use GET"));

    std::string why;
    const auto query = Form::parse(request.query, &why);
    if (!query) {
        // The result pages answer directly: they have no service set here, and a redirect to
        // error.jsp would only replace one result page with another.
        if (route == Route::SIGNED_IN || route == Route::FAILED)
            return ApiResponse::html(400, simplePage("Bad request", why));
        return fail(service, "bad_request", why);
    }
    ApiResponse response;
    switch (route) {
        case Route::CODE:
            response = codeCallback(service, *query);
            break;
        case Route::TWITTER_REQUEST:
            response = twitterRequest(*query);
            break;
        case Route::TWITTER_CALLBACK:
            response = twitterCallback(*query);
            break;
        case Route::LOCAL_AUTHORIZE:
            response = localAuthorize(service, *query, false);
            break;
        case Route::LOCAL_APPROVE:
            response = localAuthorize(service, *query, true);
            break;
        case Route::SIGNED_IN:
            response = ApiResponse::html(200, signedInPage(fieldOf(*query, "service")));
            break;
        case Route::FAILED:
            response = ApiResponse::html(
                200, signInFailedPage(fieldOf(*query, "service"), describeFailure(fieldOf(*query, "error"))));
            break;
    }
    // Tokens travel in these addresses: keep them out of caches and of the Referer of anything loaded.
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
    return response;
}

// The browser gets only the short code, which describeFailure turns into words; `why` goes to the
// log alone. A service other than the three known ones is logged as "?" and sent as an empty
// field.
ApiResponse SignInService::fail(const std::string& service, const std::string& code, const std::string& why) {
    logInfo("sign-in with %s failed: %s (%s)", isService(service) ? service.c_str() : "?", code.c_str(), why.c_str());
    return ApiResponse::redirect(_baseUrl() + "/error.jsp?service=" + uriEncode(isService(service) ? service : "") +
                                 "&error=" + uriEncode(code));
}

std::optional<ApiResponse> SignInService::useState(const std::string& service, const SignInState& state) {
    // The window is set in seconds while the clock runs in milliseconds: 600 becomes 600000.
    switch (_storage.useState(state.digest, _now(), _settings.stateWindowSeconds * 1000)) {
        case Storage::StateUse::ACCEPTED:
            return std::nullopt;
        case Storage::StateUse::REPLAYED:
            return fail(service, "replayed_state", "the state was used before");
        case Storage::StateUse::EXPIRED:
            return fail(service, "expired_state", "the state is older than the window");
    }
    return std::nullopt;
}

ApiResponse SignInService::codeCallback(const std::string& service, const Form& query) {
    std::string why;
    const auto state = readSignInState(fieldOf(query, "state"), _settings.verificationConstant, &why);
    if (!state) return fail(service, "bad_state", why);
    // The state is spent before the rest of the query is looked at, so a refusal by the service or
    // a missing code uses it up too, and another try needs a new state.
    if (auto refused = useState(service, *state)) return *refused;
    if (query.find("error")) return fail(service, "denied", "the service reports a refusal");
    const std::string code = fieldOf(query, "code");
    if (code.empty() || code.size() > 2048) return fail(service, "bad_request", "no authorisation code");
    std::string failure;
    // The address passed here is the callback's own, since OAuth has the code exchanged with the
    // same redirect address it was issued for. localAuthorize insists on the same string.
    const auto account = _providers.at(service)->accountForCode(code, _baseUrl() + "/" + service + "/login", failure);
    // The provider's message picks the error code: the words "not configured" in it are what lead
    // to not_configured, so rewording them in a provider changes the page shown.
    if (!account)
        return fail(service, failure.find("not configured") != std::string::npos ? "not_configured" : "provider_failed",
                    failure);
    return finish(service, state->userId, *account);
}

ApiResponse SignInService::twitterRequest(const Form& query) {
    std::string why;
    const auto state = readSignInState(fieldOf(query, "state"), _settings.verificationConstant, &why);
    if (!state) return fail("twitter", "bad_state", why);
    // Seen now; accepted (once) when Twitter sends the browser back within the window.
    _storage.noteState(state->digest, _now());
    std::string failure;
    const auto start =
        _providers.at("twitter")->startTwitter(_baseUrl() + "/twitter/login/callback", fieldOf(query, "auto"), failure);
    if (!start)
        return fail("twitter",
                    failure.find("not configured") != std::string::npos ? "not_configured" : "provider_failed",
                    failure);
    // The callback brings back Twitter's request token but not the game's state, so the state's
    // digest, the player to link to and the provider's own data wait here until then. Only the
    // token's hash serves as the key. The entry expires one state window from now.
    _storage.putPending(sha256Hex(start->requestToken), kTwitterRequest,
                        PendingSignIn{"twitter", state->digest, state->userId, start->keep},
                        _now() + _settings.stateWindowSeconds * 1000);
    return ApiResponse::redirect(start->authorizeUrl);
}

ApiResponse SignInService::twitterCallback(const Form& query) {
    // A refusal names the request token in "denied" instead of "oauth_token", so either field
    // leads to the pending entry.
    const std::string* denied = query.find("denied");
    const std::string requestToken = denied ? *denied : fieldOf(query, "oauth_token");
    const auto pending =
        requestToken.empty() ? std::nullopt : _storage.takePending(sha256Hex(requestToken), kTwitterRequest, _now());
    if (!pending) return fail("twitter", "expired_state", "unknown or expired request token");
    // The random part stays empty: useState reads only the digest, and twitterRequest has already
    // verified the full state.
    const SignInState state{pending->userId, "", pending->stateDigest};
    // Comes before the refusal is reported, so that a refused sign-in spends its state as well, as
    // in codeCallback.
    if (auto refused = useState("twitter", state)) return *refused;
    if (denied) return fail("twitter", "denied", "the player refused");
    std::string failure;
    const auto account = _providers.at("twitter")->accountForVerifier(requestToken, pending->data,
                                                                      fieldOf(query, "oauth_verifier"), failure);
    if (!account) return fail("twitter", "provider_failed", failure);
    return finish("twitter", pending->userId, *account);
}

// Serves both steps of the local provider. Without `approve` it shows the name picker, or goes
// straight on when "auto" names a player; with it, the picker's answer is turned into the same
// kind of callback a real service sends. Twitter needs only its request token, while the other two
// carry the redirect address and state along as hidden fields.
ApiResponse SignInService::localAuthorize(const std::string& service, const Form& query, bool approve) {
    LocalIdentityProvider* provider = localProvider(service);
    const bool twitter = service == "twitter";
    std::vector<std::pair<std::string, std::string>> hidden;
    std::string redirectUri, state;
    if (twitter) {
        hidden = {{"oauth_token", fieldOf(query, "oauth_token")}};
    } else {
        redirectUri = fieldOf(query, "redirect_uri");
        state = fieldOf(query, "state");
        // Where the code may go is fixed, as a real service fixes it for the game's client id.
        if (redirectUri != _baseUrl() + "/" + service + "/login") {
            return ApiResponse::html(400, simplePage("Sign-in refused", "The redirect address is not this server's."));
        }
        const std::string& clientId =
            service == "google" ? _settings.providers.googleClientId : _settings.providers.facebookAppId;
        // Checked on the first step only, because the picker's hidden fields carry neither value.
        // With no client id configured, any is accepted.
        if (!approve && (fieldOf(query, "response_type") != "code" ||
                         (!clientId.empty() && fieldOf(query, "client_id") != clientId))) {
            return ApiResponse::html(400, simplePage("Sign-in refused", "Unknown client or response type."));
        }
        hidden = {{"redirect_uri", redirectUri}, {"state", state}};
        if (!approve) {
            // Noting the state when the page is first asked for counts the time spent on the
            // picker towards the window. A bad state is not refused here but later, in
            // codeCallback.
            if (const auto read = readSignInState(state, _settings.verificationConstant)) {
                _storage.noteState(read->digest, _now());
            }
        }
    }
    const std::string autoName = fieldOf(query, "auto");
    std::string name = approve ? fieldOf(query, "name") : autoName;
    const bool deny = approve && query.find("deny");
    // An approval without a name shows the picker again; a refusal needs no name and skips both
    // this and the name check.
    if (!deny && name.empty()) {
        return ApiResponse::html(
            200, identityPickerPage(service, "/local/" + service + "/approve", hidden, _storage.localNames(50)));
    }
    if (!deny && !LocalIdentityProvider::isValidName(name)) {
        return ApiResponse::html(400, simplePage("Sign-in refused",
                                                 "A name is 1 to 24 letters, digits, spaces, dots, dashes or "
                                                 "underscores."));
    }
    if (twitter) {
        const std::string requestToken = fieldOf(query, "oauth_token");
        if (deny)
            return ApiResponse::redirect(_baseUrl() + "/twitter/login/callback?denied=" + uriEncode(requestToken));
        const auto verifier = requestToken.empty() ? std::nullopt : provider->approveRequestToken(requestToken, name);
        if (!verifier) return fail("twitter", "expired_state", "unknown or expired request token");
        return ApiResponse::redirect(_baseUrl() + "/twitter/login/callback?oauth_token=" + uriEncode(requestToken) +
                                     "&oauth_verifier=" + uriEncode(*verifier));
    }
    // codeCallback looks only for the presence of "error", but checks the state first, so the
    // state has to go back with a refusal too.
    if (deny) return ApiResponse::redirect(redirectUri + "?error=access_denied&state=" + uriEncode(state));
    return ApiResponse::redirect(redirectUri + "?code=" + uriEncode(provider->approveWithCode(name)) +
                                 "&state=" + uriEncode(state));
}

// Makes the server's own tokens and hands the storage only their hashes; the plain values leave in
// the redirect and cannot be read back later. `linkTo` is the player named in the state, or "" for
// none.
ApiResponse SignInService::finish(const std::string& service, const std::string& linkTo,
                                  const ProviderAccount& account) {
    const std::string token = randomAlphanumeric(kTokenLength);
    // Only Twitter sign-ins get a second token. For the others it stays empty, is passed on as ""
    // rather than as the hash of an empty text, and is left out of the address.
    const std::string secret = service == "twitter" ? randomAlphanumeric(kTokenLength) : std::string();
    const int64_t now = _now();
    // The lifetime is in days and the product is computed in 64 bits: 365 days are 31536000000 ms,
    // more than 32 bits hold.
    const Storage::SignIn signIn = _storage.signIn(account.identity, linkTo, account.friends, sha256Hex(token),
                                                   secret.empty() ? std::string() : sha256Hex(secret), now,
                                                   now + _settings.tokenLifetimeDays * 24 * 3600 * 1000);
    // The tokens made above are not sent to the browser in this case.
    if (signIn.result == Storage::SignInResult::OTHER_PLAYER) {
        return fail(service, "other_player", "the account belongs to another player than the state names");
    }
    logInfo("player %s signed in with %s%s", playerTag(signIn.playerId).c_str(), service.c_str(),
            signIn.newPlayer ? " (new player)" : "");
    std::string location = _baseUrl() + "/login.jsp?service=" + uriEncode(service) +
                           "&user_id=" + uriEncode(signIn.playerId) + "&token=" + uriEncode(token) +
                           "&user_pic_url=" + uriEncode(pictureAddress(account.identity.pictureUrl, _baseUrl()));
    if (!secret.empty()) location += "&token_secret=" + uriEncode(secret);
    return ApiResponse::redirect(location);
}

}  // namespace server
