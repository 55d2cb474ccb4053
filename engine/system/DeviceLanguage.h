#pragma once
// The player's language as a two-letter lower-case code ("en", "de").

#include <string>

namespace engine {

// The override when one is set, else the language of the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty; "en" when that names no language ("C", "POSIX", unset, malformed).
std::string deviceLanguage();

// The language part of a locale name: "de_DE.UTF-8" and "de" give "de"; "C", "" and anything that
// does not start with two letters give "en".
std::string languageFromLocale(const std::string& locale);

// Overrides the environment (the executable's --language XX). Accepts two letters in either case;
// anything else is refused (false) and leaves the override as it was. An empty code clears it.
[[nodiscard]] bool setDeviceLanguageOverride(const std::string& code);

}  // namespace engine
