#include "app/LanguageManager.h"

#include <rapidjson/reader.h>

#include <map>

#include "engine/base/Log.h"
#include "engine/system/DeviceLanguage.h"
#include "engine/system/FileUtils.h"

struct LanguageManager::Document {
    std::map<std::string, std::string, std::less<>> texts;
};

namespace {

// Collects the string members of the root object from the parser's events, without a document tree:
// rapidjson 1.1's document stack does arithmetic on a null pointer on first use, which the sanitizers
// report. Parsing in place, at normal number precision, never touches the parser's own stack (as the
// ghost reader does). The first member of a name counts, as a lookup by name would find it; members
// that are no string are left out. The parser recurses once per level of nesting, so the handler stops
// it beyond MAX_DEPTH.
class TextHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TextHandler> {
public:
    static constexpr int MAX_DEPTH = 32;  // a language file needs one

    std::map<std::string, std::string, std::less<>> texts;

    bool Default() { return value(Kind::Scalar); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (_depth == 1) texts.emplace(_key, std::string(text, length));
        return value(Kind::Scalar);
    }
    bool StartObject() { return value(Kind::Object) && ++_depth <= MAX_DEPTH; }
    bool StartArray() { return value(Kind::Array) && ++_depth <= MAX_DEPTH; }
    bool Key(const char* name, rapidjson::SizeType length, bool) {
        if (_depth == 1) _key.assign(name, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return --_depth >= 0; }
    bool EndArray(rapidjson::SizeType) { return --_depth >= 0; }

private:
    enum class Kind { Scalar, Object, Array };
    // Every value; the root must be an object.
    bool value(Kind kind) { return _depth > 0 || kind == Kind::Object; }

    int _depth = 0;  // containers around the current value
    std::string _key;
};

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
    // A zero byte would end the parser's input early and let what follows it through.
    if (jsonText.find('\0') == std::string::npos) {
        std::string buffer(jsonText);  // parsed in place
        rapidjson::InsituStringStream stream(buffer.data());
        rapidjson::Reader reader;
        TextHandler handler;
        reader.Parse<rapidjson::kParseInsituFlag>(stream, handler);
        _parsed = !reader.HasParseError();
        if (_parsed) _document->texts = std::move(handler.texts);
    }
    if (!_parsed) engine::log("language file parse error");  // lookups find no text
}

LanguageManager::~LanguageManager() = default;

std::string LanguageManager::getStringForKey(const std::string& key) {
    engine::log("key %s", key.c_str());
    const auto& texts = _document->texts;
    if (auto found = texts.find(key); found != texts.end()) return found->second;
    if (_reportedMissing.insert(key).second) engine::log("No text for the key %s; showing the key", key.c_str());
    return key;
}
