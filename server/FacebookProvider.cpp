/*
 * Signs a Facebook user in with requests that depend on each other in order: the authorisation
 * code buys an access token, the token reads the account, and the same token reads the friends.
 * Results pass from step to step in locals. A failure in the first two steps ends the sign-in with
 * a reason in failure; a failure in the third only leaves the friends unset.
 */
#include "FacebookProvider.h"

#include "Json.h"
#include "Url.h"

namespace server {

std::optional<ProviderAccount> FacebookProvider::accountForCode(const std::string& code, const std::string& redirectUri,
                                                                std::string& failure) {
    if (_settings.facebookAppId.empty() || _settings.facebookAppSecret.empty()) {
        failure = "the Facebook sign-in is not configured";
        return std::nullopt;
    }
    const std::string graph = _settings.facebookGraphUrl;
    const ProviderReply token =
        _http.get(graph + "/oauth/access_token?client_id=" + percentEncode(_settings.facebookAppId) +
                  "&redirect_uri=" + percentEncode(redirectUri) +
                  "&client_secret=" + percentEncode(_settings.facebookAppSecret) + "&code=" + percentEncode(code));
    // A refused request, a body that is not JSON and a missing member all end as an empty
    // accessToken, so the one check below covers them.
    const auto tokenAnswer = token.status == 200 ? JsonValue::parse(token.body) : std::nullopt;
    const std::string accessToken = tokenAnswer ? tokenAnswer->memberText("access_token") : "";
    if (accessToken.empty()) {
        // Status 0 is treated as no HTTP answer, so the transport's own reason is passed on; a 200
        // without a token reads as HTTP 200.
        failure = token.status ? "Facebook refused the authorisation code (HTTP " + std::to_string(token.status) + ")"
                               : token.failure;
        return std::nullopt;
    }
    // The token goes in a header rather than the address, so no log of a proxy on the way keeps it.
    const ProviderHttp::Headers bearer = {{"Authorization", "Bearer " + accessToken}};
    const ProviderReply me = _http.get(graph + "/me?fields=id,name,picture.type(large)", bearer);
    const auto account = me.status == 200 ? JsonValue::parse(me.body) : std::nullopt;
    const std::string subject = account ? account->memberText("id") : "";
    // A non-empty subject also proves that account is set, which the dereferences below rely on.
    if (subject.empty()) {
        failure = me.status ? "Facebook did not tell the account (HTTP " + std::to_string(me.status) + ")" : me.failure;
        return std::nullopt;
    }
    std::string picture;
    if (const JsonValue* p = account->member("picture")) {
        if (const JsonValue* data = p->member("data")) picture = data->memberText("url");
    }
    ProviderAccount result{cleanIdentity(_service, subject, account->memberText("name"), picture), std::nullopt};
    // Friends are a bonus: without them the sign-in still counts (the list is then left as it was).
    const ProviderReply friends = _http.get(graph + "/me/friends?limit=" + std::to_string(MAX_FRIENDS), bearer);
    const auto list = friends.status == 200 ? JsonValue::parse(friends.body) : std::nullopt;
    if (const JsonValue* data = list ? list->member("data") : nullptr; data && data->isArray()) {
        // An empty data array gives an empty list, which differs from the unset optional of a
        // failed request.
        std::vector<std::string> ids;
        for (const JsonValue& item : data->items()) {
            const std::string id = item.memberText("id");
            if (!id.empty()) ids.push_back(id);
        }
        result.friends = std::move(ids);
    }
    return result;
}

}  // namespace server
