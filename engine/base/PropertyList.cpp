/*
 * Reads an XML property list into a tree of PlistValue and converts its values on request.
 * parsePropertyList() checks the nesting, lets rapidxml parse a private copy of the text, then
 * readValue() copies the nodes recursively into the tree, which therefore needs neither the buffer
 * nor the document afterwards. Failures come back as false with an error text, and the root may
 * then be partly filled. The point and rectangle readers work on plain strings and share the same
 * number parsing.
 */
#include "engine/base/PropertyList.h"

#include "engine/base/XmlNesting.h"

#include <rapidxml/rapidxml.hpp>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace engine {

namespace {

// Bounds both the check made on the raw text and the recursion of readValue().
constexpr int kMaxDepth = 64;

// Locale-independent number parsing ("0.5" stays 0.5 under a German locale).
bool parseDouble(const std::string& s, double& out) {
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    in >> out;
    return !in.fail();
}

// Fills `out` from one element, calling itself for the members of a dict or array with `depth` one
// higher. The first failure ends the whole read, and its error text is passed up unchanged.
bool readValue(rapidxml::xml_node<>* node, PlistValue& out, std::string& error, int depth) {
    if (depth > kMaxDepth) {
        error = "property list nested too deeply";
        return false;
    }
    std::string name(node->name(), node->name_size());
    std::string value(node->value(), node->value_size());
    if (name == "dict") {
        out.type = PlistValue::Type::DICT;
        // Keys and values are siblings in turn: the body steps from a key to its value, and the
        // loop step then moves to the next key.
        for (auto* child = node->first_node(); child; child = child->next_sibling()) {
            std::string childName(child->name(), child->name_size());
            if (childName != "key") {
                error = "dict entry without key";
                return false;
            }
            std::string key(child->value(), child->value_size());
            child = child->next_sibling();
            if (!child) {
                error = "key \"" + key + "\" without value";
                return false;
            }
            PlistValue v;
            if (!readValue(child, v, error, depth + 1)) return false;
            // When a key occurs twice, the later value replaces the earlier one.
            out.dict[key] = std::move(v);
        }
    } else if (name == "array") {
        out.type = PlistValue::Type::ARRAY;
        for (auto* child = node->first_node(); child; child = child->next_sibling()) {
            PlistValue v;
            if (!readValue(child, v, error, depth + 1)) return false;
            out.array.push_back(std::move(v));
        }
    } else if (name == "string") {
        out.type = PlistValue::Type::STRING;
        out.string = value;
    } else if (name == "integer") {
        out.type = PlistValue::Type::INTEGER;
        double d = 0.0;
        if (!parseDouble(value, d)) {
            error = "bad integer \"" + value + "\"";
            return false;
        }
        // Out of range (or not a number) would be undefined behaviour: saturate instead.
        if (!(d == d)) d = 0.0;
        // LLONG_MAX has no exact double, so the limit is 9.2e18, a little below 2^63, which keeps
        // the cast in range. A fraction is cut off: "2.7" gives 2.
        out.integer = d >= 9.2e18 ? LLONG_MAX : d <= -9.2e18 ? LLONG_MIN : static_cast<long long>(d);
        out.real = d;
    } else if (name == "real") {
        out.type = PlistValue::Type::REAL;
        if (!parseDouble(value, out.real)) {
            error = "bad real \"" + value + "\"";
            return false;
        }
    } else if (name == "true" || name == "false") {
        out.type = PlistValue::Type::BOOLEAN;
        out.boolean = name == "true";
    } else {
        error = "unknown element <" + name + ">";
        return false;
    }
    return true;
}

}  // namespace

// The result points into this value's map, so it is valid only while that entry exists.
const PlistValue* PlistValue::find(const std::string& key) const {
    if (type != Type::DICT) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

double PlistValue::asDouble(double fallback) const {
    switch (type) {
        case Type::INTEGER:
            return static_cast<double>(integer);
        case Type::REAL:
            return real;
        case Type::BOOLEAN:
            return boolean ? 1.0 : 0.0;
        // `d` has no initial value and is read only after parsing succeeded.
        case Type::STRING: {
            double d;
            return parseDouble(string, d) ? d : fallback;
        }
        default:
            return fallback;
    }
}

// Text other than "true" or "1" gives false, not the fallback; a real number does give the
// fallback.
bool PlistValue::asBool(bool fallback) const {
    if (type == Type::BOOLEAN) return boolean;
    if (type == Type::INTEGER) return integer != 0;
    if (type == Type::STRING) return string == "true" || string == "1";
    return fallback;
}

// Numbers and booleans are not turned into text; they give "" like a missing string.
std::string PlistValue::asString() const {
    if (type == Type::STRING) return string;
    return "";
}

bool parsePropertyList(const std::string& text, PlistValue& root, std::string& error) {
    root = PlistValue();
    // Has to come before the parse, because rapidxml itself recurses once per nested element.
    if (!xmlNestingWithinLimit(text, kMaxDepth)) {
        error = "property list nested too deeply";
        return false;
    }
    // rapidxml parses in place: it writes into the text and needs a final zero. Its nodes point
    // into this buffer, which is declared before the document so that it outlives it.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    rapidxml::xml_document<> doc;
    try {
        doc.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error& e) {
        error = std::string("XML error: ") + e.what();
        return false;
    }
    auto* plist = doc.first_node("plist");
    if (!plist) {
        error = "no <plist> element";
        return false;
    }
    // Only the first element inside <plist> is read; it becomes the root, at depth 0.
    auto* top = plist->first_node();
    if (!top) {
        error = "empty <plist>";
        return false;
    }
    return readValue(top, root, error, 0);
}

// Spaces are dropped first, so "{12, 34}" becomes "{12,34}" and splits at the comma into 12 and
// 34. The shortest form, "{1,2}", has 5 characters. `x` and `y` are set only when both numbers
// parse.
bool parsePlistPoint(const std::string& text, float& x, float& y) {
    std::string s;
    for (char c : text) {
        if (c != ' ') s += c;
    }
    if (s.size() < 5 || s.front() != '{' || s.back() != '}') return false;
    std::string inner = s.substr(1, s.size() - 2);
    size_t comma = inner.find(',');
    if (comma == std::string::npos) return false;
    double a, b;
    if (!parseDouble(inner.substr(0, comma), a) || !parseDouble(inner.substr(comma + 1), b)) return false;
    x = static_cast<float>(a);
    y = static_cast<float>(b);
    return true;
}

bool parsePlistRect(const std::string& text, float& x, float& y, float& w, float& h) {
    std::string s;
    for (char c : text) {
        if (c != ' ') s += c;
    }
    // {{x,y},{w,h}}
    if (s.size() < 11 || s.compare(0, 2, "{{") != 0 || s.compare(s.size() - 2, 2, "}}") != 0) return false;
    size_t mid = s.find("},{");
    if (mid == std::string::npos) return false;
    // In "{{0,8},{16,32}}" `mid` is 5: the first part is the 5 characters from 1, "{0,8}", and the
    // second the 7 from 7, "{16,32}", without the outer brace. If the second part fails, `x` and
    // `y` are already set.
    return parsePlistPoint(s.substr(1, mid), x, y) && parsePlistPoint(s.substr(mid + 2, s.size() - mid - 3), w, h);
}

}  // namespace engine
