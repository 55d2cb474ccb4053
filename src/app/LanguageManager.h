#pragma once
// The on-screen texts by key, from "Language/de.json" on a German device and "Language/en.json"
// otherwise. The language is fixed by the first lookup for the rest of the process; a test may put
// another manager in its place for its scope (Override).

#include <memory>
#include <set>
#include <string>

#include "app/ScopedOverride.h"

class LanguageManager {
public:
    // The shared manager, or the one of the innermost living Override.
    static LanguageManager* getInstance();

    // For a test: getInstance() returns the override's manager (made from JSON text, say) while it lives.
    using Override = ScopedOverride<LanguageManager>;

    // The text stored under `key` (exact, case-sensitive). A key the file lacks (or a file that did
    // not parse) gives the key itself, logged once per key.
    std::string getStringForKey(const std::string& key);

    // The file a device language selects.
    static std::string languageFileFor(const std::string& deviceLanguage);

    // A manager over JSON text (the shared one reads the file the device language selects).
    explicit LanguageManager(const std::string& jsonText);
    ~LanguageManager();
    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    bool hasParsed() const { return _parsed; }

private:
    struct Document;
    std::unique_ptr<Document> _document;
    bool _parsed = false;
    std::set<std::string> _reportedMissing;
};
