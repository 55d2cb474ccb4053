#include "app/LanguageManager.h"

#include <rapidjson/document.h>

#include "engine/base/Log.h"
#include "engine/system/DeviceLanguage.h"
#include "engine/system/FileUtils.h"

struct LanguageManager::Document {
    rapidjson::Document json;
};

namespace {

// rapidjson parses and frees nested values recursively; a flat language file needs one level.
constexpr int kMaxNesting = 32;

bool nestingWithinLimit(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxNesting) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

}  // namespace

LanguageManager* LanguageManager::getInstance() {
    if (LanguageManager* installed = Override::installed()) return installed;
    static LanguageManager instance(
        engine::FileUtils::getInstance()->getStringFromFile(languageFileFor(engine::deviceLanguage())));
    return &instance;
}

std::string LanguageManager::languageFileFor(const std::string& deviceLanguage) {
    return deviceLanguage == "de" ? "Language/de.json" : "Language/en.json";
}

LanguageManager::LanguageManager(const std::string& jsonText) : _document(std::make_unique<Document>()) {
    rapidjson::Document& json = _document->json;
    bool shallow = nestingWithinLimit(jsonText);
    if (shallow) json.Parse(jsonText.data(), jsonText.size());
    _parsed = shallow && !json.HasParseError() && json.IsObject();
    if (!_parsed) {
        engine::log("language file parse error");
        json.SetObject();  // lookups find no member
    }
}

LanguageManager::~LanguageManager() = default;

std::string LanguageManager::getStringForKey(const std::string& key) {
    engine::log("key %s", key.c_str());
    const rapidjson::Document& json = _document->json;
    auto member = json.FindMember(rapidjson::StringRef(key.data(), key.size()));
    if (member != json.MemberEnd() && member->value.IsString()) {
        return std::string(member->value.GetString(), member->value.GetStringLength());
    }
    if (_reportedMissing.insert(key).second) engine::log("No text for the key %s; showing the key", key.c_str());
    return key;
}
