/*
 * Turns a JSON text into a tree of values that owns its strings, finds members in such a tree, and
 * writes text out as a JSON string. parse() runs the reader over a private copy of the text, and
 * the reader calls the builder for what it meets. A value passes through add(), which counts it
 * and hangs it below the innermost open container; open() and close() move that position. A
 * callback that returns false stops the reader, which parse() then sees as a parse error.
 */
#include "online/JsonTree.h"

#include <rapidjson/reader.h>

// Builds the tree from the reader's events. Containers being filled are kept on a stack of pointers
// into the tree (a container's children are not touched while one of them is open, so the pointers
// stay valid).
class JsonTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTreeBuilder> {
public:
    JsonValue root;
    bool tooLarge = false;

    bool Null() { return add(JsonValue::Kind::NUL) != nullptr; }
    bool Bool(bool b) { return add(b ? JsonValue::Kind::TRUE : JsonValue::Kind::FALSE) != nullptr; }
    // A number's value is dropped and its kind alone stays in the tree.
    bool Int(int) { return add(JsonValue::Kind::NUMBER) != nullptr; }
    bool Uint(unsigned) { return add(JsonValue::Kind::NUMBER) != nullptr; }
    bool Int64(int64_t) { return add(JsonValue::Kind::NUMBER) != nullptr; }
    bool Uint64(uint64_t) { return add(JsonValue::Kind::NUMBER) != nullptr; }
    bool Double(double) { return add(JsonValue::Kind::NUMBER) != nullptr; }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        JsonValue* value = add(JsonValue::Kind::STRING);
        if (value) value->_text.assign(text, length);
        return value != nullptr;
    }
    bool StartObject() { return open(JsonValue::Kind::OBJECT); }
    bool StartArray() { return open(JsonValue::Kind::ARRAY); }
    bool Key(const char* name, rapidjson::SizeType length, bool) {
        _key.assign(name, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    JsonValue* add(JsonValue::Kind kind) {
        // The 200,000th value is still accepted and the next one refused; keys are not counted,
        // containers are.
        if (++_values > JsonValue::MAX_VALUES) {
            tooLarge = true;
            return nullptr;
        }
        JsonValue* value = nullptr;
        if (_open.empty()) {
            value = &root;
        } else if (_open.back()->_kind == JsonValue::Kind::ARRAY) {
            value = &_open.back()->_elements.emplace_back();
        } else {
            // Duplicate keys are kept in the order they came. The key was stored by the Key event
            // just before its value.
            value = &_open.back()->_members.emplace_back(std::move(_key), JsonValue()).second;
            _key.clear();
        }
        value->_kind = kind;
        return value;
    }
    bool open(JsonValue::Kind kind) {
        // With 32 containers open a 33rd is refused, while plain values inside the 32nd still fit.
        if (static_cast<int>(_open.size()) >= JsonValue::MAX_DEPTH) {
            tooLarge = true;
            return false;
        }
        JsonValue* value = add(kind);
        if (!value) return false;
        _open.push_back(value);
        return true;
    }
    bool close() {
        if (_open.empty()) return false;
        _open.pop_back();
        return true;
    }

    std::vector<JsonValue*> _open;
    std::string _key;
    size_t _values = 0;
};

std::optional<JsonValue> JsonValue::parse(std::string_view text) {
    // A zero byte would end the reader's input early and let what follows through unread.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    std::string buffer(text);  // read in place, so strings need no stack
    // In-place parsing writes the decoded strings over its input, hence the copy; the builder
    // copies text and keys out of it before it goes.
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::Reader reader;
    JsonTreeBuilder builder;
    reader.Parse<rapidjson::kParseInsituFlag>(stream, builder);
    if (reader.HasParseError() || builder.tooLarge) return std::nullopt;
    return std::move(builder.root);
}

const JsonValue* JsonValue::member(std::string_view name) const {
    for (const auto& [key, value] : _members) {
        // The first member of that name decides: for {"a":null,"a":1} the answer for "a" is null.
        if (key == name) return value._kind == Kind::NUL ? nullptr : &value;
    }
    return nullptr;
}

std::optional<std::string> JsonValue::stringMember(std::string_view name) const {
    const JsonValue* value = member(name);
    if (!value || !value->isString()) return std::nullopt;
    return value->_text;
}

std::string jsonQuote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}
