#pragma once
// Settings fixed when the game is built (CMake cache variables with development defaults). None of
// them is ever written to the log.
//
// Two kinds of build: the development build (the default) signs in on the record server's stand-in
// pages, so that a sign-in runs end to end on one machine; a distribution build
// (-DINKSTRIDE_DISTRIBUTION=ON) uses the services' own authorisation pages.

#include <string>

class BuildSettings {
public:
    // Key of the encrypted store of account values.
    static const std::string& storeKey();
    // Verification constant of the sign-in state.
    static const std::string& stateSecret();
    // Base URL of the record server: the build's, or the one the executable's --server gave.
    static const std::string& serverUrl();
    static void overrideServerUrl(const std::string& url);

    // --- sign-in ---------------------------------------------------------------------------------
    // The game's client identifiers at Google and Facebook.
    static const std::string& googleClientId();
    static const std::string& facebookAppId();
    // The services' authorisation pages. An address that starts with "/" is a page of the record
    // server (the development build's stand-in pages), to be put after the server's base URL.
    static const std::string& googleAuthorizationUrl();
    static const std::string& facebookAuthorizationUrl();
    // True when the authorisation pages are the record server's stand-ins.
    static bool usesStandInSignIn();
    // The identity the stand-in pages approve at once (the executable's --sign-in-as), so that a
    // sign-in finishes without a page to fill in; empty: the pages ask. Nothing with real pages.
    static const std::string& standInIdentity();
    static void overrideStandInIdentity(const std::string& name);

    // --- share and follow pages --------------------------------------------------------------------
    static const std::string& tweetUrl();           // the tweet-intent page
    static const std::string& twitterHandle();      // the maker's handle, without "@"
    static const std::string& twitterProfileUrl();  // the maker's profile on the mobile site
    static const std::string& facebookShareUrl();   // the share dialog
    static const std::string& facebookPageUrl();    // the maker's page
    static const std::string& googleShareUrl();     // the share page
    static const std::string& googlePageUrl();      // the maker's page ("about" view)
    static const std::string& storePageUrl();       // the game's store page
};
