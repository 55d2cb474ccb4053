#pragma once
// Web addresses as the online screens judge them: which origin (scheme, host, port) an address has,
// whether a host is this machine, and the query split into its pairs. Nothing here decodes more than
// it says.

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct WebAddress {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // lower case; an IPv6 address without its brackets
    int port = 0;        // the scheme's default when none is written
    std::string path;    // from the first "/" after the host; "/" when none is written
    std::string query;   // after the first "?", without the fragment; empty when none
    bool hasQuery = false;

    // http or https with a host, no user information. Anything else (other schemes, "user@host", a
    // port out of range, spaces or control bytes) gives nothing.
    static std::optional<WebAddress> parse(const std::string& text);

    bool sameOrigin(const WebAddress& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
    // The host is the loopback interface: "localhost", 127.x.x.x or ::1.
    bool isLoopback() const;
    // https, or http on the loopback interface.
    bool isSecureOrLoopback() const { return scheme == "https" || (scheme == "http" && isLoopback()); }
};

// The pairs of a query in order: split at "&" first, then each pair at its first "=", and only then
// each value percent-decoded once (so a value holding an encoded "&" or "=" survives whole). Names are
// left as they are; a pair without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> splitQuery(const std::string& query);
