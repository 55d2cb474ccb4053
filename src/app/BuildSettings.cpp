#include "app/BuildSettings.h"

// Defined for this file only (src/CMakeLists.txt), so no other file sees the secrets.
#if !defined(INKSTRIDE_STORE_KEY) || !defined(INKSTRIDE_STATE_SECRET) || !defined(INKSTRIDE_SERVER_URL)
#error "the build must define INKSTRIDE_STORE_KEY, INKSTRIDE_STATE_SECRET and INKSTRIDE_SERVER_URL"
#endif
#if !defined(INKSTRIDE_GOOGLE_CLIENT_ID) || !defined(INKSTRIDE_FACEBOOK_APP_ID) || \
    !defined(INKSTRIDE_GOOGLE_AUTHORIZATION_URL) || !defined(INKSTRIDE_FACEBOOK_AUTHORIZATION_URL)
#error "the build must define the sign-in settings (src/CMakeLists.txt)"
#endif
#if !defined(INKSTRIDE_TWEET_URL) || !defined(INKSTRIDE_TWITTER_HANDLE) || !defined(INKSTRIDE_TWITTER_PROFILE_URL) || \
    !defined(INKSTRIDE_FACEBOOK_SHARE_URL) || !defined(INKSTRIDE_FACEBOOK_PAGE_URL) ||                                \
    !defined(INKSTRIDE_GOOGLE_SHARE_URL) || !defined(INKSTRIDE_GOOGLE_PAGE_URL) || !defined(INKSTRIDE_STORE_PAGE_URL)
#error "the build must define the share and follow pages (src/CMakeLists.txt)"
#endif

// Each getter owns a static string built on its first call. It is therefore ready even for code
// that runs during static initialisation, and the returned reference stays valid afterwards.
#define INKSTRIDE_SETTING(name, value)         \
    const std::string& BuildSettings::name() { \
        static const std::string text = value; \
        return text;                           \
    }

INKSTRIDE_SETTING(storeKey, INKSTRIDE_STORE_KEY)
INKSTRIDE_SETTING(stateSecret, INKSTRIDE_STATE_SECRET)
INKSTRIDE_SETTING(googleClientId, INKSTRIDE_GOOGLE_CLIENT_ID)
INKSTRIDE_SETTING(facebookAppId, INKSTRIDE_FACEBOOK_APP_ID)
INKSTRIDE_SETTING(googleAuthorizationUrl, INKSTRIDE_GOOGLE_AUTHORIZATION_URL)
INKSTRIDE_SETTING(facebookAuthorizationUrl, INKSTRIDE_FACEBOOK_AUTHORIZATION_URL)
INKSTRIDE_SETTING(tweetUrl, INKSTRIDE_TWEET_URL)
INKSTRIDE_SETTING(twitterHandle, INKSTRIDE_TWITTER_HANDLE)
INKSTRIDE_SETTING(twitterProfileUrl, INKSTRIDE_TWITTER_PROFILE_URL)
INKSTRIDE_SETTING(facebookShareUrl, INKSTRIDE_FACEBOOK_SHARE_URL)
INKSTRIDE_SETTING(facebookPageUrl, INKSTRIDE_FACEBOOK_PAGE_URL)
INKSTRIDE_SETTING(googleShareUrl, INKSTRIDE_GOOGLE_SHARE_URL)
INKSTRIDE_SETTING(googlePageUrl, INKSTRIDE_GOOGLE_PAGE_URL)
INKSTRIDE_SETTING(storePageUrl, INKSTRIDE_STORE_PAGE_URL)

#undef INKSTRIDE_SETTING

namespace {
// Returns a changeable reference, so the getter and the override share one string that starts as
// the build's address.
std::string& serverUrlInUse() {
    static std::string value = INKSTRIDE_SERVER_URL;
    return value;
}
std::string& standInIdentityInUse() {
    static std::string value;
    return value;
}
}  // namespace

const std::string& BuildSettings::serverUrl() { return serverUrlInUse(); }

// An empty address is ignored and the current one stays, unlike in overrideStandInIdentity, where
// empty is a meaningful value.
void BuildSettings::overrideServerUrl(const std::string& url) {
    if (!url.empty()) serverUrlInUse() = url;
}

bool BuildSettings::usesStandInSignIn() {
    return googleAuthorizationUrl().starts_with("/") || facebookAuthorizationUrl().starts_with("/");
}

const std::string& BuildSettings::standInIdentity() { return standInIdentityInUse(); }

void BuildSettings::overrideStandInIdentity(const std::string& name) { standInIdentityInUse() = name; }
