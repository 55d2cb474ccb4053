/*
 * Exchanges an authorisation code for an access token by a form post, then reads the account with
 * that token in a header. Either step can end the sign-in with a reason in failure; on success the
 * identity goes through cleanIdentity before the caller gets it.
 */
#include "GoogleProvider.h"

#include "Json.h"
#include "Url.h"

namespace server {

std::optional<ProviderAccount> GoogleProvider::accountForCode(const std::string& code, const std::string& redirectUri,
                                                              std::string& failure) {
    if (_settings.googleClientId.empty() || _settings.googleClientSecret.empty()) {
        failure = "the Google sign-in is not configured";
        return std::nullopt;
    }
    // The values are percent-encoded, since an "&" or "=" inside a code or secret would otherwise
    // split the form into wrong fields.
    const ProviderReply token =
        _http.postForm(_settings.googleTokenUrl, "grant_type=authorization_code&code=" + percentEncode(code) +
                                                     "&client_id=" + percentEncode(_settings.googleClientId) +
                                                     "&client_secret=" + percentEncode(_settings.googleClientSecret) +
                                                     "&redirect_uri=" + percentEncode(redirectUri));
    const auto tokenAnswer = token.status == 200 ? JsonValue::parse(token.body) : std::nullopt;
    const std::string accessToken = tokenAnswer ? tokenAnswer->memberText("access_token") : "";
    if (accessToken.empty()) {
        failure = token.status ? "Google refused the authorisation code (HTTP " + std::to_string(token.status) + ")"
                               : token.failure;
        return std::nullopt;
    }
    const ProviderReply user = _http.get(_settings.googleUserInfoUrl, {{"Authorization", "Bearer " + accessToken}});
    const auto info = user.status == 200 ? JsonValue::parse(user.body) : std::nullopt;
    // memberText gives "" for a missing member, so a 200 answer without "sub" is refused too.
    const std::string subject = info ? info->memberText("sub") : "";
    if (subject.empty()) {
        failure =
            user.status ? "Google did not tell the account (HTTP " + std::to_string(user.status) + ")" : user.failure;
        return std::nullopt;
    }
    // The friends stay unset rather than an empty list, because an empty list would say that the
    // account has none.
    return ProviderAccount{cleanIdentity(_service, subject, info->memberText("name"), info->memberText("picture")),
                           std::nullopt};
}

}  // namespace server
