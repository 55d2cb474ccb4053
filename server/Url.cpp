/*
 * Takes http and https addresses apart, rebuilds their origin and escapes text for OAuth.
 * Url::parse cuts from left to right and gives nullopt at the first broken rule, so a Url it
 * returns has a lower-case scheme and host, a port from 1 to 65535 and a path that starts with
 * "/". It strips the brackets of an IPv6 host, and origin relies on that when it puts them back.
 */
#include "Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace server {

std::string Url::origin() const {
    const bool defaultPort = (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
    std::string text = scheme + "://";
    // Only an IPv6 host contains a colon after parse. Without brackets its end would run into the
    // port: "::1" with port 8080 has to become "[::1]:8080".
    if (host.find(':') != std::string::npos) {
        text += '[';
        text += host;
        text += ']';
    } else {
        text += host;
    }
    if (!defaultPort) {
        text += ':';
        text += std::to_string(port);
    }
    return text;
}

bool Url::isLoopback() const { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

std::optional<Url> Url::parse(std::string_view text) {
    Url url;
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    url.scheme = std::string(text.substr(0, schemeEnd));
    std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(schemeEnd + 3);
    // The fragment goes first, so that a "/" or "?" inside it is not taken for the end of the
    // authority.
    const size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    // Without a path or query this is npos: the authority is then all of the rest, and the path
    // gets its default at the end.
    const size_t authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view portText;
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // For "[::1]:8080" the closing bracket is at index 4, so the host is the 3 characters
        // "::1" and the port text starts at index 6.
        url.host = std::string(authority.substr(1, close - 1));
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.find(':');
        url.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (url.host.empty()) return std::nullopt;
    // The colon is allowed for IPv6 hosts; an unbracketed host was already cut at its first colon.
    // Spaces, "%" and "_" are among what is refused.
    for (char c : url.host) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':')) return std::nullopt;
    }
    std::transform(url.host.begin(), url.host.end(), url.host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The default also stands when a colon is written with nothing after it.
    url.port = url.scheme == "https" ? 443 : 80;
    if (!portText.empty()) {
        int port = 0;
        auto result = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars stops at the first character that is no digit, so the end pointer must be
        // checked to refuse "80x". Overflow shows in `ec`, and "-1" parses but fails the range.
        if (result.ec != std::errc() || result.ptr != portText.data() + portText.size() || port < 1 || port > 65535) {
            return std::nullopt;
        }
        url.port = port;
    }
    // The tail starts with "/" or "?". For "?a=1" the path comes out empty and becomes "/" below,
    // with "a=1" as the query.
    if (authorityEnd != std::string_view::npos) {
        std::string_view tail = rest.substr(authorityEnd);
        const size_t question = tail.find('?');
        url.path = std::string(tail.substr(0, question));
        if (question != std::string_view::npos) url.query = std::string(tail.substr(question + 1));
    }
    if (url.path.empty()) url.path.assign(1, '/');
    return url;
}

// Works byte by byte, so a UTF-8 character gives one escape for each of its bytes: "é" becomes
// "%C3%A9", and a space "%20". The reserve covers the worst case of three characters per byte.
std::string percentEncode(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char letter : text) {
        // Unsigned, because a negative char would be invalid for isalnum and would index kHex out
        // of range.
        const auto c = static_cast<unsigned char>(letter);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace server
