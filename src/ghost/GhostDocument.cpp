#include "ghost/GhostDocument.h"

#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>

namespace {

// printf("%g") of the float widened to double, in the "C" locale whatever the process locale is.
void appendNumber(std::string& out, float value) {
    char buffer[32];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

// Builds the samples from the parser's events, without a document tree. The first "ghost" member of
// the root and the first of each sample's members count, as a lookup by name would find them.
//
// Parsing is event-driven, in place and at normal number precision because then the parser never
// touches its internal stack: rapidjson 1.1's stack does arithmetic on a null pointer on first use,
// which the sanitizers of the fuzz build report. The parser recurses once per level of nesting, so the
// handler stops it at MAX_DEPTH: outside input cannot exhaust the call stack.
class SampleHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SampleHandler> {
public:
    static constexpr int MAX_DEPTH = 64;

    std::vector<GhostPosition> samples;
    bool ghostFound = false;
    std::string failure;

    bool Null() { return value(Kind::Other); }
    bool Bool(bool b) { return value(b ? Kind::True : Kind::Other); }
    bool Int(int i) { return number(i); }
    bool Uint(unsigned u) { return number(u); }
    bool Int64(int64_t i) { return number(static_cast<double>(i)); }
    bool Uint64(uint64_t u) { return number(static_cast<double>(u)); }
    bool Double(double d) { return number(d); }
    bool String(const char*, rapidjson::SizeType, bool) { return value(Kind::Other); }
    bool StartObject() { return value(Kind::Object) && open(); }
    bool StartArray() { return value(Kind::Array) && open(); }
    bool Key(const char* name, rapidjson::SizeType length, bool) {
        if (_depth == 1 || (_depth == 3 && _inSample)) _key = std::string_view(name, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --_depth;
        if (_depth == 2 && _inSample) return endSample();
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --_depth;
        if (_depth == 1 && _inGhost) _inGhost = false;
        return true;
    }

private:
    enum class Kind { Number, True, Object, Array, Other };
    static constexpr int NUMBERS = 4;  // t, x, y, r
    static constexpr unsigned ALL_NUMBERS_SEEN = (1u << NUMBERS) - 1;
    static constexpr unsigned BOOST_SEEN = 1u << NUMBERS;

    bool fail(std::string why) {
        failure = std::move(why);
        return false;
    }
    std::string where() const { return "sample " + std::to_string(samples.size()); }

    bool open() {
        if (++_depth > MAX_DEPTH) return fail("nested too deeply");
        return true;
    }

    bool number(double d) {
        _number = d;
        return value(Kind::Number);
    }

    // Every value, before a container is opened; _depth is the number of containers around it.
    bool value(Kind kind) {
        if (_depth == 0) {
            if (kind != Kind::Object) return fail("no \"ghost\" array");
        } else if (_depth == 1) {
            if (_key == "ghost" && !ghostFound) {
                ghostFound = true;
                if (kind != Kind::Array) return fail("no \"ghost\" array");
                _inGhost = true;
            }
        } else if (_depth == 2 && _inGhost) {
            if (kind != Kind::Object) return fail(where() + " is not an object");
            _inSample = true;
            _seen = 0;
            _sample = GhostPosition(0.f, 0.f, 0.f, 0.f, false);
        } else if (_depth == 3 && _inSample) {
            return sampleMember(kind);
        }
        return true;
    }

    bool sampleMember(Kind kind) {
        static constexpr std::string_view NAMES[NUMBERS] = {"t", "x", "y", "r"};
        float* const fields[NUMBERS] = {&_sample.time, &_sample.x, &_sample.y, &_sample.rotation};
        for (int f = 0; f < NUMBERS; ++f) {
            if (_key != NAMES[f] || (_seen & (1u << f))) continue;
            _seen |= 1u << f;
            if (kind != Kind::Number) return fail(where() + " has a non-numeric \"" + std::string(NAMES[f]) + "\"");
            // Huge values would overflow the replay's sums to infinity.
            if (!(std::fabs(_number) <= MAX_GHOST_VALUE)) {
                return fail(where() + " has \"" + std::string(NAMES[f]) + "\" beyond " +
                            std::to_string(static_cast<long>(MAX_GHOST_VALUE)));
            }
            *fields[f] = static_cast<float>(_number);
            return true;
        }
        if (_key == "b" && !(_seen & BOOST_SEEN)) {
            _seen |= BOOST_SEEN;
            _sample.boost = kind == Kind::True;
        }
        return true;
    }

    bool endSample() {
        _inSample = false;
        if ((_seen & ALL_NUMBERS_SEEN) != ALL_NUMBERS_SEEN) return fail(where() + " lacks a number");
        if (!samples.empty() && _sample.time < samples.back().time) {
            return fail(where() + " is earlier than the one before it");
        }
        samples.push_back(_sample);
        return true;
    }

    int _depth = 0;
    bool _inGhost = false;   // inside the root's "ghost" array
    bool _inSample = false;  // inside one of its elements
    std::string_view _key;   // the last member name at the root or in the current sample
    double _number = 0.0;
    unsigned _seen = 0;  // bit per field of the current sample that was read
    GhostPosition _sample{0.f, 0.f, 0.f, 0.f, false};
};

std::optional<std::vector<GhostPosition>> reject(std::string* reason, const std::string& why) {
    if (reason) *reason = why;
    return std::nullopt;
}

}  // namespace

std::string writeGhostDocument(const std::vector<GhostPosition>& samples) {
    std::string out = "{\"ghost\":[";
    for (size_t i = 0; i < samples.size(); ++i) {
        const GhostPosition& s = samples[i];
        if (i > 0) out += ',';
        out += "{\"t\":";
        appendNumber(out, s.time);
        out += ",\"x\":";
        appendNumber(out, s.x);
        out += ",\"y\":";
        appendNumber(out, s.y);
        out += ",\"r\":";
        appendNumber(out, s.rotation);
        out += ",\"b\":";
        out += s.boost ? "true" : "false";
        out += '}';
    }
    out += "]}";
    return out;
}

std::optional<std::vector<GhostPosition>> readGhostDocument(std::string_view text, std::string* reason) {
    // A zero byte would end the parser's input early and let trailing bytes through.
    if (text.find('\0') != std::string_view::npos) return reject(reason, "zero byte in the text");
    std::string buffer(text);  // parsed in place, so strings need no stack
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::Reader reader;
    SampleHandler handler;
    reader.Parse<rapidjson::kParseInsituFlag>(stream, handler);
    if (!handler.failure.empty()) return reject(reason, handler.failure);
    if (reader.HasParseError()) return reject(reason, "not JSON");
    if (!handler.ghostFound) return reject(reason, "no \"ghost\" array");
    if (handler.samples.empty()) return reject(reason, "no samples");
    return std::move(handler.samples);
}
