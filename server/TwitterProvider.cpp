/*
 * Signs a user in through OAuth 1.0a in two calls, with the browser's approval between them.
 * startTwitter obtains a request token and returns its secret sealed; accountForVerifier needs
 * that token and sealed text back, trades them and the verifier for an access token, then reads
 * the account and the ids it follows. The object stores nothing of a sign-in between the calls, so
 * the caller carries that state. A failed step fills `failure` and ends the sign-in, except the
 * request for followed ids, which is optional.
 */
#include "TwitterProvider.h"

#include "Crypto.h"
#include "Form.h"
#include "Json.h"
#include "OAuth1.h"
#include "Url.h"

namespace server {

namespace {

// Folds a reply that was not parsed and a field that is absent into one null result, so the
// callers test only the pointer.
const std::string* field(const std::optional<Form>& form, const char* name) {
    return form ? form->find(name) : nullptr;
}

}  // namespace

bool TwitterProvider::configured(std::string& failure) const {
    if (!_settings.twitterConsumerKey.empty() && !_settings.twitterConsumerSecret.empty()) return true;
    failure = "the Twitter sign-in is not configured";
    return false;
}

std::optional<TwitterStart> TwitterProvider::startTwitter(const std::string& callbackUrl, const std::string&,
                                                          std::string& failure) {
    if (!configured(failure)) return std::nullopt;
    const std::string url = _settings.twitterApiUrl + "/oauth/request_token";
    // No token exists yet, so this request is signed with the consumer key and secret alone.
    const OAuth1Credentials credentials{_settings.twitterConsumerKey, _settings.twitterConsumerSecret, "", ""};
    const ProviderReply reply = _http.postForm(
        url, "",
        {{"Authorization", oauth1Authorization("POST", url, credentials, {{"oauth_callback", callbackUrl}}, {})}});
    const auto answer = reply.status == 200 ? Form::parse(reply.body) : std::nullopt;
    const std::string* token = field(answer, "oauth_token");
    const std::string* secret = field(answer, "oauth_token_secret");
    const std::string* confirmed = field(answer, "oauth_callback_confirmed");
    // OAuth 1.0a requires the service to confirm the callback; a token without "true" there is
    // refused even when the status is 200.
    if (!token || !secret || token->empty() || !confirmed || *confirmed != "true") {
        // Status 0 leaves no HTTP answer to quote, so the transport's own message is passed on
        // instead.
        failure =
            reply.status ? "Twitter gave no request token (HTTP " + std::to_string(reply.status) + ")" : reply.failure;
        return std::nullopt;
    }
    // The token is returned raw but encoded inside the address. Its secret is sealed under the
    // consumer secret, the same key accountForVerifier unseals with, so both calls must run with
    // the same setting.
    return TwitterStart{*token, _settings.twitterApiUrl + "/oauth/authenticate?oauth_token=" + percentEncode(*token),
                        seal(_settings.twitterConsumerSecret, *secret)};
}

std::optional<ProviderAccount> TwitterProvider::accountForVerifier(const std::string& requestToken,
                                                                   const std::string& keep, const std::string& verifier,
                                                                   std::string& failure) {
    if (!configured(failure)) return std::nullopt;
    const auto requestSecret = unseal(_settings.twitterConsumerSecret, keep);
    if (!requestSecret) {
        failure = "the request token's secret cannot be read";
        return std::nullopt;
    }
    const std::string accessUrl = _settings.twitterApiUrl + "/oauth/access_token";
    // Not const: it holds the request token for this exchange and the access token for the calls
    // after it.
    OAuth1Credentials credentials{_settings.twitterConsumerKey, _settings.twitterConsumerSecret, requestToken,
                                  *requestSecret};
    const ProviderReply access = _http.postForm(
        accessUrl, "",
        {{"Authorization", oauth1Authorization("POST", accessUrl, credentials, {{"oauth_verifier", verifier}}, {})}});
    const auto answer = access.status == 200 ? Form::parse(access.body) : std::nullopt;
    const std::string* token = field(answer, "oauth_token");
    const std::string* secret = field(answer, "oauth_token_secret");
    const std::string* userId = field(answer, "user_id");
    // An empty user id is refused here because the comparison with "id_str" below would prove
    // nothing for it.
    if (!token || !secret || !userId || userId->empty()) {
        failure = access.status ? "Twitter refused the verifier (HTTP " + std::to_string(access.status) + ")"
                                : access.failure;
        return std::nullopt;
    }
    // From here on requests are signed as the user; the request token has served its purpose.
    credentials.token = *token;
    credentials.tokenSecret = *secret;

    // OAuth signs the address without its query and takes the parameters separately, so
    // skip_status must read the same in the address and in the signed list.
    const std::string verifyUrl = _settings.twitterApiUrl + "/1.1/account/verify_credentials.json";
    const ProviderReply me = _http.get(
        verifyUrl + "?skip_status=true",
        {{"Authorization", oauth1Authorization("GET", verifyUrl, credentials, {}, {{"skip_status", "true"}})}});
    const auto account = me.status == 200 ? JsonValue::parse(me.body) : std::nullopt;
    // The account must be the one the access token was issued for: both replies have to name the
    // same id.
    if (!account || account->memberText("id_str") != *userId) {
        failure = me.status ? "Twitter did not tell the account (HTTP " + std::to_string(me.status) + ")" : me.failure;
        return std::nullopt;
    }
    ProviderAccount result{
        cleanIdentity(_service, *userId, account->memberText("name"), account->memberText("profile_image_url_https")),
        std::nullopt};

    const std::string friendsUrl = _settings.twitterApiUrl + "/1.1/friends/ids.json";
    // These must match the query written into the address below, or the signature would not fit
    // the request.
    const OAuthParameters query = {{"count", std::to_string(MAX_FOLLOWED)}, {"stringify_ids", "true"}};
    const ProviderReply friends =
        _http.get(friendsUrl + "?count=" + std::to_string(MAX_FOLLOWED) + "&stringify_ids=true",
                  {{"Authorization", oauth1Authorization("GET", friendsUrl, credentials, {}, query)}});
    const auto list = friends.status == 200 ? JsonValue::parse(friends.body) : std::nullopt;
    // A failed or malformed list leaves `friends` unset, while an account that follows nobody gets
    // an empty list. One page is requested, with no further cursor.
    if (const JsonValue* ids = list ? list->member("ids") : nullptr; ids && ids->isArray()) {
        std::vector<std::string> followed;
        for (const JsonValue& id : ids->items()) {
            // Ids are accepted as strings or as numbers; elements of another type are skipped.
            if (id.isString() || id.isNumber()) followed.push_back(id.text());
        }
        result.friends = std::move(followed);
    }
    return result;
}

}  // namespace server
