/*
 * Signs players in under a plain name, without asking an outside service. In the code flow,
 * approveWithCode stores the name under the hash of a random code and accountForCode takes it out
 * again. In the token flow, startTwitter issues a token, approveRequestToken attaches the name and
 * the verifier's hash to the pending entry, and accountForVerifier checks that text. Both flows
 * end in identityOf, so the same name gives the same identity within a service.
 */
#include "LocalIdentityProvider.h"

#include <cctype>

#include "Avatar.h"
#include "Crypto.h"
#include "Url.h"

namespace server {

namespace {
constexpr const char* kCodeKind = "local_code";
constexpr const char* kRequestKind = "twitter_request";
}  // namespace

bool LocalIdentityProvider::isValidName(const std::string& name) {
    // The limit counts bytes, and spaces are refused only at the ends: "A b" passes, " Ab" does
    // not.
    if (name.empty() || name.size() > 24 || name.front() == ' ' || name.back() == ' ') return false;
    for (const char letter : name) {
        // std::isalnum is undefined for negative values, which a plain char can hold for bytes
        // above 127.
        const auto c = static_cast<unsigned char>(letter);
        if (!(std::isalnum(c) || c == ' ' || c == '.' || c == '_' || c == '-')) return false;
    }
    return true;
}

Identity LocalIdentityProvider::identityOf(const std::string& name) const {
    // Kept as a path: answers add the base URL the server has when they are made.
    return Identity{_service, "local:" + name, name, "/avatar/" + avatarKey(name) + ".png"};
}

std::string LocalIdentityProvider::approveWithCode(const std::string& name) {
    const std::string code = randomAlphanumeric(32);
    // The storage receives only the hash as key; the code itself goes to the caller alone. The
    // name is not checked here but when the code is redeemed.
    _storage.putPending(sha256Hex(code), kCodeKind, PendingSignIn{_service, "", "", name}, _now() + CODE_LIFETIME_MS);
    return code;
}

std::optional<ProviderAccount> LocalIdentityProvider::accountForCode(const std::string& code, const std::string&,
                                                                     std::string& failure) {
    const auto pending = _storage.takePending(sha256Hex(code), kCodeKind, _now());
    // A code issued for another service is refused as well, and the stored name must still pass
    // isValidName before it becomes an identity.
    if (!pending || pending->service != _service || !isValidName(pending->data)) {
        failure = "unknown or expired authorisation code";
        return std::nullopt;
    }
    return ProviderAccount{identityOf(pending->data), std::nullopt};
}

std::optional<TwitterStart> LocalIdentityProvider::startTwitter(const std::string&, const std::string& approveAs,
                                                                std::string&) {
    const std::string token = randomAlphanumeric(32);
    std::string authorize = _baseUrl() + "/local/twitter/authorize?oauth_token=" + token;
    if (!approveAs.empty()) authorize += "&auto=" + percentEncode(approveAs);
    return TwitterStart{token, authorize, ""};
}

std::optional<std::string> LocalIdentityProvider::approveRequestToken(const std::string& requestToken,
                                                                      const std::string& name) {
    const std::string verifier = randomAlphanumeric(32);
    // The entry's text becomes the name, a newline and 64 hexadecimal digits. A newline can
    // separate them because isValidName allows none in a name.
    if (!_storage.updatePending(sha256Hex(requestToken), kRequestKind, name + "\n" + sha256Hex(verifier), _now())) {
        return std::nullopt;
    }
    return verifier;
}

std::optional<ProviderAccount> LocalIdentityProvider::accountForVerifier(const std::string&, const std::string& keep,
                                                                         const std::string& verifier,
                                                                         std::string& failure) {
    const size_t newline = keep.find('\n');
    const std::string name = keep.substr(0, newline);
    // The newline test must come first: without a newline, newline + 1 would wrap to 0 and the
    // whole text would be compared as the hash.
    if (newline == std::string::npos || !isValidName(name) ||
        !constantTimeEquals(keep.substr(newline + 1), sha256Hex(verifier))) {
        failure = "the request token was not approved with this verifier";
        return std::nullopt;
    }
    return ProviderAccount{identityOf(name), std::nullopt};
}

}  // namespace server
