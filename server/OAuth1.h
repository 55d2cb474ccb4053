#pragma once
// OAuth 1.0a request signing (HMAC-SHA1, RFC 5849), for the Twitter sign-in.

#include <string>
#include <utility>
#include <vector>

namespace server {

struct OAuth1Credentials {
    std::string consumerKey, consumerSecret;
    std::string token, tokenSecret;  // empty before a request token exists
};

using OAuthParameters = std::vector<std::pair<std::string, std::string>>;

// The signature of a request: `method`, the address without its query, and every parameter of the
// query, the form body and the oauth_ set (decoded values).
std::string oauth1Signature(const std::string& method, const std::string& baseUrl, const OAuthParameters& parameters,
                            const std::string& consumerSecret, const std::string& tokenSecret);

// The Authorization header's value for a request, with a fresh nonce and the current time; `extra`
// adds oauth_ parameters (oauth_callback, oauth_verifier), `requestParameters` are the query's and
// form's (signed, not sent in the header).
std::string oauth1Authorization(const std::string& method, const std::string& baseUrl,
                                const OAuth1Credentials& credentials, const OAuthParameters& extra,
                                const OAuthParameters& requestParameters);

// The same with the nonce and time given (tests).
std::string oauth1Authorization(const std::string& method, const std::string& baseUrl,
                                const OAuth1Credentials& credentials, const OAuthParameters& extra,
                                const OAuthParameters& requestParameters, const std::string& nonce,
                                const std::string& timestamp);

}  // namespace server
