#pragma once
// Reader of XML property lists (dict, array, string, integer, real, true, false).
// Never throws; malformed input gives an error text.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class PlistValue {
public:
    enum class Type { NONE, DICT, ARRAY, STRING, INTEGER, REAL, BOOLEAN };

    Type type = Type::NONE;
    std::string string;
    long long integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::map<std::string, PlistValue> dict;
    std::vector<PlistValue> array;

    bool isDict() const { return type == Type::DICT; }
    // Member of a dict, or null.
    const PlistValue* find(const std::string& key) const;
    // Numbers, booleans and numeric strings as double; `fallback` otherwise.
    double asDouble(double fallback = 0.0) const;
    bool asBool(bool fallback = false) const;
    std::string asString() const;
};

// Parses the text of a property list. Returns false and sets `error` on malformed input.
[[nodiscard]] bool parsePropertyList(const std::string& text, PlistValue& root, std::string& error);

// "{x,y}" and "{{x,y},{w,h}}" as used by sprite sheets. False when the text is not of that form.
[[nodiscard]] bool parsePlistPoint(const std::string& text, float& x, float& y);
[[nodiscard]] bool parsePlistRect(const std::string& text, float& x, float& y, float& w, float& h);

}  // namespace engine
