#pragma once
// Settings fixed when the game is built (CMake cache variables with development defaults). None of
// them is ever written to the log.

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
};
