/*
 * Supplies refusing defaults for the sign-in steps, so a service overrides only those of its own
 * protocol and a call to another step gets a reason naming the service. It also cleans what a
 * service said about an account before that becomes an Identity.
 */
#include "IdentityProvider.h"

namespace server {

std::optional<ProviderAccount> IdentityProvider::accountForCode(const std::string&, const std::string&,
                                                                std::string& failure) {
    failure = service() + " does not sign in with an authorisation code";
    return std::nullopt;
}

std::optional<TwitterStart> IdentityProvider::startTwitter(const std::string&, const std::string&,
                                                           std::string& failure) {
    failure = service() + " does not sign in with a request token";
    return std::nullopt;
}

std::optional<ProviderAccount> IdentityProvider::accountForVerifier(const std::string&, const std::string&,
                                                                    const std::string&, std::string& failure) {
    failure = service() + " does not sign in with a request token";
    return std::nullopt;
}

}  // namespace server

#include "Url.h"

namespace server {

Identity cleanIdentity(const std::string& service, const std::string& subject, const std::string& name,
                       const std::string& pictureUrl) {
    constexpr size_t kMaxName = 64;
    std::string shown;
    // Walks whole characters; dropped control characters advance i but do not count towards the 64
    // bytes.
    for (size_t i = 0; i < name.size() && shown.size() < kMaxName;) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The lead byte tells the length: 0xC3 >> 5 is 6, so 2 bytes; a stray continuation byte
        // such as 0x80 gives 0.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > name.size()) break;  // not UTF-8 from here on
        // With 63 bytes kept, a 2-byte character would make 65, so the name ends there rather than
        // in mid-character.
        if (shown.size() + length > kMaxName) break;
        if (c >= 0x20 && c != 0x7F) shown.append(name, i, length);
        i += length;
    }
    std::string picture;
    if (pictureUrl.size() <= 1024) {
        const auto url = Url::parse(pictureUrl);
        // An address that fails a test leaves the picture empty; the identity itself is still
        // returned.
        if (url && (url->scheme == "https" || url->isLoopback())) picture = pictureUrl;
    }
    return Identity{service, subject, shown, picture};
}

}  // namespace server
