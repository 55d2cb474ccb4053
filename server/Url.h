#pragma once
// Addresses: taking one apart, checking where it points, and the RFC 3986 encoding that OAuth signs.

#include <optional>
#include <string>
#include <string_view>

namespace server {

struct Url {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // lower case; an IPv6 address without its brackets
    int port = 0;        // the scheme's default when none is written
    std::string path;    // "/" at least
    std::string query;   // after "?", without the fragment

    // "scheme://host[:port]"
    std::string origin() const;
    // Whether the host is the loopback interface (127.0.0.0/8, ::1, localhost).
    bool isLoopback() const;

    // Only http and https addresses with a host; no user information ("user@host" is refused).
    [[nodiscard]] static std::optional<Url> parse(std::string_view text);
};

// Every byte but A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case hexadecimal).
std::string percentEncode(std::string_view text);

}  // namespace server
