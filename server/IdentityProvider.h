#pragma once
// A sign-in service's side of a sign-in, one object per service. Google and Facebook hand the browser
// back with an authorisation code (OAuth 2.0); Twitter first gives the server a request token and
// then a verifier (OAuth 1.0a). Implementations: the real services (requests built from the
// configuration) and the local stand-in (--identity local).
//
// Thread safety: called from any request thread at once; implementations keep no state of their own
// between calls (what must wait for the browser is kept by the caller in the database).

#include <optional>
#include <string>
#include <vector>

#include "Storage.h"

namespace server {

struct ProviderAccount {
    Identity identity;
    // The service's ids of the account's friends (Facebook) or of whom it follows (Twitter); empty
    // optional when the service does not tell.
    std::optional<std::vector<std::string>> friends;
};

struct TwitterStart {
    std::string requestToken;
    std::string authorizeUrl;  // where the browser goes next
    std::string keep;          // what the callback needs, kept in the database (sealed if secret)
};

class IdentityProvider {
public:
    virtual ~IdentityProvider() = default;
    // "google", "facebook" or "twitter".
    virtual const std::string& service() const = 0;

    // OAuth 2.0: the account that granted `code` for `redirectUri`. Empty, with `failure`, otherwise.
    virtual std::optional<ProviderAccount> accountForCode(const std::string& code, const std::string& redirectUri,
                                                          std::string& failure);
    // OAuth 1.0a: a request token whose approval comes back to `callbackUrl`. `approveAs` is the
    // local provider's automatic approval (ignored by the real service).
    virtual std::optional<TwitterStart> startTwitter(const std::string& callbackUrl, const std::string& approveAs,
                                                     std::string& failure);
    // OAuth 1.0a: the account that approved the request token, from the verifier and what was kept.
    virtual std::optional<ProviderAccount> accountForVerifier(const std::string& requestToken, const std::string& keep,
                                                              const std::string& verifier, std::string& failure);
};

}  // namespace server

namespace server {

// What a provider said about an account, made safe to keep and show: the name cut to 64 bytes (at a
// character boundary, control characters dropped) and the picture kept only when it is an https
// address (or http on the loopback interface) of at most 1024 bytes.
Identity cleanIdentity(const std::string& service, const std::string& subject, const std::string& name,
                       const std::string& pictureUrl);

}  // namespace server
