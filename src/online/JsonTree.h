#pragma once
// A JSON text as a small tree of values, for the record server's answers. The text is read event by
// event (rapidjson's reader, in place), never through rapidjson's document, whose stack the sanitizers
// trip over; nesting and the number of values are bounded, so an answer cannot exhaust the stack or
// fill memory with values.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JsonValue {
public:
    enum class Kind { NUL, FALSE, TRUE, NUMBER, STRING, ARRAY, OBJECT };
    static constexpr int MAX_DEPTH = 32;
    static constexpr size_t MAX_VALUES = 200'000;

    // Nothing when the text is not exactly one JSON value, nests deeper than MAX_DEPTH or holds more
    // than MAX_VALUES values.
    static std::optional<JsonValue> parse(std::string_view text);

    Kind kind() const { return _kind; }
    bool isObject() const { return _kind == Kind::OBJECT; }
    bool isArray() const { return _kind == Kind::ARRAY; }
    bool isString() const { return _kind == Kind::STRING; }
    // Literally true or false (a string "true" is a string).
    bool isTrue() const { return _kind == Kind::TRUE; }
    bool isFalse() const { return _kind == Kind::FALSE; }

    // The text of a string (empty for anything else).
    const std::string& text() const { return _text; }
    // The elements of an array (none for anything else).
    const std::vector<JsonValue>& elements() const { return _elements; }
    // The first member of that name of an object that is not null; null when there is none (or this
    // is no object).
    const JsonValue* member(std::string_view name) const;
    // The member's text when it is a string; nothing when it is missing or of another type.
    std::optional<std::string> stringMember(std::string_view name) const;

private:
    friend class JsonTreeBuilder;
    Kind _kind = Kind::NUL;
    std::string _text;
    std::vector<JsonValue> _elements;                         // arrays
    std::vector<std::pair<std::string, JsonValue>> _members;  // objects, in order
};

// `text` as a JSON string: quotes, backslashes and control bytes escaped, other bytes as they are.
std::string jsonQuote(std::string_view text);
