/*
 * Takes an http or https address apart and refuses it at the first part that breaks a rule. The
 * text is checked byte by byte, then cut into scheme, authority, path and query, and the authority
 * into host and port. Because the scheme and host are stored in lower case and the port is filled
 * in, origins can be compared field by field and the loopback test can use plain string
 * comparison. Splitting a query into pairs is a separate step that works on the query text alone.
 */
#include "online/WebAddress.h"

#include <cctype>

#include "app/Utilities.h"

namespace {

std::string lowerCase(std::string text) {
    // The cast matters because std::tolower is undefined for a negative char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isLoopbackIPv4(const std::string& host) {
    // 127.0.0.0/8 written as four decimal parts.
    int parts = 0;
    size_t i = 0;
    // The bound includes the end of the text, so that "127.0.0." yields an empty last part and is
    // refused.
    while (i <= host.size()) {
        size_t end = host.find('.', i);
        if (end == std::string::npos) end = host.size();
        const std::string part = host.substr(i, end - i);
        if (part.empty() || part.size() > 3) return false;
        for (char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
        // Length and digits are checked above, so the conversion cannot fail or overflow.
        if (std::stoi(part) > 255 || (parts == 0 && part != "127")) return false;
        ++parts;
        i = end + 1;
    }
    return parts == 4;
}

}  // namespace

std::optional<WebAddress> WebAddress::parse(const std::string& text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Browsers treat a backslash in such an address as a slash, so accepting one could give a
        // different host here than there.
        if (byte <= 0x20 || byte == 0x7F || c == '\\') return std::nullopt;
    }
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    WebAddress address;
    address.scheme = lowerCase(text.substr(0, schemeEnd));
    if (address.scheme != "http" && address.scheme != "https") return std::nullopt;
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    const std::string authority = text.substr(
        authorityStart, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;

    std::string host = authority, port;
    // Brackets are handled first because an IPv6 host has colons of its own: "[::1]:8080" gives
    // the host "::1" and the port "8080".
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const size_t colon = authority.find(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    address.host = lowerCase(host);
    if (port.empty()) {
        address.port = address.scheme == "https" ? 443 : 80;
    } else {
        // At most five digits, so std::stoi stays within int and the range check sees the true
        // value.
        if (port.size() > 5) return std::nullopt;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        }
        address.port = std::stoi(port);
        if (address.port < 1 || address.port > 65535) return std::nullopt;
    }

    std::string rest = authorityEnd == std::string::npos ? std::string() : text.substr(authorityEnd);
    // The fragment goes first, so that a "?" behind a "#" does not start a query.
    rest = rest.substr(0, rest.find('#'));
    const size_t question = rest.find('?');
    address.path = rest.substr(0, question);
    if (address.path.empty()) address.path = "/";
    if (question != std::string::npos) {
        // Tells "/a?" from "/a", which both have an empty query.
        address.hasQuery = true;
        address.query = rest.substr(question + 1);
    }
    return address;
}

bool WebAddress::isLoopback() const { return host == "localhost" || host == "::1" || isLoopbackIPv4(host); }

std::vector<std::pair<std::string, std::string>> splitQuery(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    // For "a=x%26y&&b" the pairs are "a" with "x&y" and "b" with an empty value; the empty piece
    // between the two ampersands is skipped.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            if (equals == std::string::npos) {
                pairs.emplace_back(pair, std::string());
            } else {
                pairs.emplace_back(pair.substr(0, equals), uriDecode(pair.substr(equals + 1)));
            }
        }
        start = end + 1;
    }
    return pairs;
}
