/*
 * Derives a two-letter language code from an override or from the locale variables in the
 * environment. Both routes go through the same two-letter check, which also lowers the case.
 */
#include "engine/system/DeviceLanguage.h"

#include <cstdlib>

namespace engine {

namespace {

std::string g_override;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Two letters, nothing else: the shape of a language code.
bool twoLetterCode(const std::string& text, std::string& code) {
    if (text.size() != 2 || !isAsciiLetter(text[0]) || !isAsciiLetter(text[1])) return false;
    code = {toLower(text[0]), toLower(text[1])};
    return true;
}

}  // namespace

// Cuts at the first separator, or keeps the whole text if there is none: "pt-BR" gives "pt", while
// "deu_DE" leaves three letters and so gives "en".
std::string languageFromLocale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]; some systems write "de-DE".
    std::string language = locale.substr(0, locale.find_first_of("_.@-"));
    std::string code;
    if (!twoLetterCode(language, code)) return "en";  // also "C" and "POSIX"
    return code;
}

std::string deviceLanguage() {
    if (!g_override.empty()) return g_override;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides, even when it names no language: LC_ALL=C with
        // LANG=de_DE gives "en".
        if (value && value[0]) return languageFromLocale(value);
    }
    return "en";
}

bool setDeviceLanguageOverride(const std::string& code) {
    if (code.empty()) {
        g_override.clear();
        return true;
    }
    std::string normalised;
    // Checked into a local string, so a refused code does not touch the override.
    if (!twoLetterCode(code, normalised)) return false;
    g_override = normalised;
    return true;
}

}  // namespace engine
