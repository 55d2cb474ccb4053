/*
 * Writes and reads JSON as two separate halves. JsonWriter appends straight to a string, with one
 * flag deciding where commas go; it does not check nesting or the pairing of keys and values, so
 * callers must make balanced calls in order. JsonValue::parse lets rapidjson's reader drive
 * JsonTreeBuilder token by token, and the builder hangs finished values into the innermost open
 * container until the outermost value becomes root.
 */
#include "Json.h"

#include <rapidjson/reader.h>

#include <charconv>
#include <cstdio>

namespace server {

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0.
size_t utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // both give 0.
    size_t length = first < 0x80                     ? 1
                    : first >= 0xC2 && first <= 0xDF ? 2
                    : first >= 0xE0 && first <= 0xEF ? 3
                    : first >= 0xF0 && first <= 0xF4 ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    if (length == 3) {
        const unsigned char second = byte(i + 1);
        if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0)) return 0;  // overlong, surrogate
    } else if (length == 4) {
        const unsigned char second = byte(i + 1);
        // F0 80 would be overlong, and F4 90 would begin at U+110000, past the last code point.
        if ((first == 0xF0 && second < 0x90) || (first == 0xF4 && second >= 0x90)) return 0;
    }
    return length;
}

}  // namespace

std::string jsonQuote(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            // A backslash, "u", four digits and the ending zero take 7 of the 8 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (size_t length = utf8Length(text, i)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only one byte is skipped, so a valid character right after a broken one is still
            // found.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
    return out;
}

// _needComma means that a finished value stands just before. In {"a":1,"b":2} the value 1 sets it,
// the key "b" writes the comma and clears it, and so 2 follows its colon without one.
void JsonWriter::separate() {
    if (_needComma) _text += ',';
    _needComma = false;
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    _text += '{';
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    // No separate() here, or a comma would land before the bracket; the flag is then set for a
    // sibling that may follow.
    _text += '}';
    _needComma = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    _text += '[';
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    _text += ']';
    _needComma = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    _text += jsonQuote(name);
    _text += ':';
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    _text += jsonQuote(text);
    _needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    _text += flag ? "true" : "false";
    _needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
    separate();
    _text += std::to_string(number);
    _needComma = true;
    return *this;
}

std::string jsonError(std::string_view reason) {
    JsonWriter writer;
    writer.beginObject().member("error", reason).endObject();
    return writer.text();
}

// Builds the tree from the reader's events: a stack of open containers and the member name waiting
// for its value.
class JsonTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTreeBuilder> {
public:
    std::optional<JsonValue> root;
    std::string failure;

    bool Null() { return add(JsonValue()); }
    bool Bool(bool b) {
        JsonValue v;
        v._type = JsonValue::Type::Bool;
        v._bool = b;
        return add(std::move(v));
    }
    // The decimal text is kept beside the double because doubles hold every integer only up to
    // 2^53: 9007199254740993 keeps its digits in _text while _number rounds to 9007199254740992.
    bool Int(int i) { return integer(std::to_string(i), i); }
    bool Uint(unsigned u) { return integer(std::to_string(u), u); }
    bool Int64(int64_t i) { return integer(std::to_string(i), static_cast<double>(i)); }
    bool Uint64(uint64_t u) { return integer(std::to_string(u), static_cast<double>(u)); }
    bool Double(double d) {
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
        // The helper serves fractions too, despite its name: 1.50 arrives as 1.5 and gets the text
        // "1.5".
        return integer(std::string(buffer, result.ptr), d);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        JsonValue v;
        v._type = JsonValue::Type::String;
        v._text.assign(text, length);
        return add(std::move(v));
    }
    bool StartObject() { return open(JsonValue::Type::Object); }
    bool StartArray() { return open(JsonValue::Type::Array); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        _key.assign(text, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    bool integer(std::string text, double number) {
        JsonValue v;
        v._type = JsonValue::Type::Number;
        v._text = std::move(text);
        v._number = number;
        return add(std::move(v));
    }
    bool open(JsonValue::Type type) {
        // Containers 1 to 32 deep open and the 33rd is refused; returning false makes the reader
        // stop. The limit also bounds the recursion of the reader and of the tree's destruction.
        if (_open.size() >= static_cast<size_t>(JsonValue::MAX_DEPTH)) {
            failure = "nested too deeply";
            return false;
        }
        JsonValue v;
        v._type = type;
        // The pending name is stored with the container, since names inside it will overwrite
        // _key.
        _open.emplace_back(std::move(_key), std::move(v));
        _key.clear();
        return true;
    }
    // Takes the finished container off the stack, then restores its name so that add() files it in
    // the parent. For {"a":{"b":1}} the inner object waits with "a" while "b" is used, and closes
    // under "a".
    bool close() {
        auto [key, value] = std::move(_open.back());
        _open.pop_back();
        _key = std::move(key);
        return add(std::move(value));
    }
    bool add(JsonValue v) {
        if (_open.empty()) {
            root = std::move(v);
        } else if (_open.back().second._type == JsonValue::Type::Array) {
            _open.back().second._items.push_back(std::move(v));
        } else {
            _open.back().second._members.emplace_back(std::move(_key), std::move(v));
        }
        _key.clear();
        return true;
    }

    std::vector<std::pair<std::string, JsonValue>> _open;  // the member name each container will get
    std::string _key;
};

std::optional<JsonValue> JsonValue::parse(std::string_view text, std::string* reason) {
    // Parsing in place overwrites the text with decoded strings and needs a terminating zero,
    // hence the copy.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::Reader reader;
    JsonTreeBuilder builder;
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseStopWhenDoneFlag>(stream, builder);
    if (!result || !builder.root) {
        if (reason) *reason = builder.failure.empty() ? "not JSON" : builder.failure;
        return std::nullopt;
    }
    // Only white space may follow the value.
    for (size_t i = stream.Tell(); i < text.size(); ++i) {
        // Read from the untouched text, where Tell() gives the same offset as in the copy. A zero
        // byte here is refused like other text.
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            if (reason) *reason = "text after the JSON value";
            return std::nullopt;
        }
    }
    return std::move(builder.root);
}

const JsonValue* JsonValue::member(std::string_view name) const {
    for (const auto& [key, value] : _members) {
        if (key == name) return &value;
    }
    return nullptr;
}

// {"id":42} and {"id":"42"} both give "42", so an id may come either way. An absent member and an
// empty string look alike to the caller.
std::string JsonValue::memberText(std::string_view name) const {
    const JsonValue* value = member(name);
    return value && (value->isString() || value->isNumber()) ? value->_text : std::string();
}

}  // namespace server
