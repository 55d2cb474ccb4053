#pragma once
// JSON for the server: a compact writer for its answers, and a reader for what providers answer (and
// what tests read back). The reader builds a small tree from rapidjson's events, parsing in place so
// that rapidjson never uses its internal stack (its first use does arithmetic on a null pointer that
// the sanitizers report), and refuses nesting deeper than MAX_DEPTH.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// A JSON string literal of `text`, quotes included. Bytes that are not valid UTF-8 become U+FFFD,
// so an answer is always valid JSON whatever a provider called somebody.
std::string jsonQuote(std::string_view text);

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(bool flag);
    JsonWriter& value(int64_t number);
    // A member with a string value.
    JsonWriter& member(std::string_view name, std::string_view text) { return key(name).value(text); }
    const std::string& text() const { return _text; }

private:
    void separate();
    std::string _text;
    bool _needComma = false;
};

// {"error":"<reason>"}
std::string jsonError(std::string_view reason);

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    static constexpr int MAX_DEPTH = 32;

    // Empty, with a reason, when `text` is not exactly one JSON value.
    [[nodiscard]] static std::optional<JsonValue> parse(std::string_view text, std::string* reason = nullptr);

    Type type() const { return _type; }
    bool isString() const { return _type == Type::String; }
    bool isObject() const { return _type == Type::Object; }
    bool isArray() const { return _type == Type::Array; }
    bool isBool() const { return _type == Type::Bool; }
    bool isNumber() const { return _type == Type::Number; }

    // A string's text, a number as written for integers (exact, any size) or in shortest form, "" else.
    const std::string& text() const { return _text; }
    bool boolean() const { return _bool; }
    double number() const { return _number; }
    const std::vector<JsonValue>& items() const { return _items; }
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return _members; }
    // The first member of that name, or null (also when this is no object).
    const JsonValue* member(std::string_view name) const;
    // The member's text when it is a string (or a number), else "".
    std::string memberText(std::string_view name) const;

private:
    friend class JsonTreeBuilder;
    Type _type = Type::Null;
    bool _bool = false;
    double _number = 0.0;
    std::string _text;
    std::vector<JsonValue> _items;
    std::vector<std::pair<std::string, JsonValue>> _members;
};

}  // namespace server
