#include "app/BuildSettings.h"

// Defined for this file only (src/libraries.cmake), so no other file sees the secrets.
#if !defined(INKSTRIDE_STORE_KEY) || !defined(INKSTRIDE_STATE_SECRET) || !defined(INKSTRIDE_SERVER_URL)
#error "the build must define INKSTRIDE_STORE_KEY, INKSTRIDE_STATE_SECRET and INKSTRIDE_SERVER_URL"
#endif

const std::string& BuildSettings::storeKey() {
    static const std::string value = INKSTRIDE_STORE_KEY;
    return value;
}

const std::string& BuildSettings::stateSecret() {
    static const std::string value = INKSTRIDE_STATE_SECRET;
    return value;
}

namespace {
std::string& serverUrlInUse() {
    static std::string value = INKSTRIDE_SERVER_URL;
    return value;
}
}  // namespace

const std::string& BuildSettings::serverUrl() { return serverUrlInUse(); }

void BuildSettings::overrideServerUrl(const std::string& url) {
    if (!url.empty()) serverUrlInUse() = url;
}
