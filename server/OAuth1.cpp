/*
 * Builds OAuth 1.0a signatures and the Authorization header that carries them. The header function
 * gathers the oauth_ parameters, has oauth1Signature sign them together with the request's own,
 * then adds the signature and writes them out. The shorter overload supplies a new nonce and the
 * current time.
 */
#include "OAuth1.h"

#include <algorithm>
#include <ctime>

#include "Crypto.h"
#include "Url.h"
#include "app/Base64.h"

namespace server {

std::string oauth1Signature(const std::string& method, const std::string& baseUrl, const OAuthParameters& parameters,
                            const std::string& consumerSecret, const std::string& tokenSecret) {
    std::vector<std::pair<std::string, std::string>> encoded;
    encoded.reserve(parameters.size());
    for (const auto& [name, value] : parameters) encoded.emplace_back(percentEncode(name), percentEncode(value));
    // Sorting follows encoding because the standard orders the encoded forms; equal names fall
    // back to the order of their values, which the pair comparison provides.
    std::sort(encoded.begin(), encoded.end());
    std::string normalized;
    for (const auto& [name, value] : encoded) {
        if (!normalized.empty()) normalized += '&';
        normalized += name + "=" + value;
    }
    // The joined parameters are encoded a second time as one unit. a = "1" and b = "x y" first
    // give a=1&b=x%20y, then a%3D1%26b%3Dx%2520y.
    const std::string base = method + "&" + percentEncode(baseUrl) + "&" + percentEncode(normalized);
    // The "&" stays even when the token secret is empty, as in the first step before a token
    // exists; the key then ends in "&".
    const std::string key = percentEncode(consumerSecret) + "&" + percentEncode(tokenSecret);
    return base64Encode(hmacSha1(key, base));
}

std::string oauth1Authorization(const std::string& method, const std::string& baseUrl,
                                const OAuth1Credentials& credentials, const OAuthParameters& extra,
                                const OAuthParameters& requestParameters, const std::string& nonce,
                                const std::string& timestamp) {
    OAuthParameters oauth = {{"oauth_consumer_key", credentials.consumerKey},
                             {"oauth_nonce", nonce},
                             {"oauth_signature_method", "HMAC-SHA1"},
                             {"oauth_timestamp", timestamp},
                             {"oauth_version", "1.0"}};
    if (!credentials.token.empty()) oauth.emplace_back("oauth_token", credentials.token);
    oauth.insert(oauth.end(), extra.begin(), extra.end());
    // The copy is made before the signature is added, since a signature cannot cover itself. The
    // request parameters join only this copy, so they are signed but do not appear in the header.
    OAuthParameters signedParameters = oauth;
    signedParameters.insert(signedParameters.end(), requestParameters.begin(), requestParameters.end());
    oauth.emplace_back("oauth_signature", oauth1Signature(method, baseUrl, signedParameters, credentials.consumerSecret,
                                                          credentials.tokenSecret));
    std::sort(oauth.begin(), oauth.end());
    std::string header = "OAuth ";
    for (size_t i = 0; i < oauth.size(); ++i) {
        if (i > 0) header += ", ";
        // The encoding matters for the signature too, as Base64 can contain '+', '/' and '='.
        header += percentEncode(oauth[i].first) + "=\"" + percentEncode(oauth[i].second) + "\"";
    }
    return header;
}

std::string oauth1Authorization(const std::string& method, const std::string& baseUrl,
                                const OAuth1Credentials& credentials, const OAuthParameters& extra,
                                const OAuthParameters& requestParameters) {
    return oauth1Authorization(method, baseUrl, credentials, extra, requestParameters, randomAlphanumeric(32),
                               std::to_string(std::time(nullptr)));
}

}  // namespace server
