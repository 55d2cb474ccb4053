/*
 * Converts numbers, clock readings and strings with free functions that hand back a value or
 * rewrite the argument they are given. The random helpers all draw from the one process-wide
 * lrand48 sequence, so each call shifts what the next one yields, whichever helper makes it. The
 * text helpers work on bytes: the anonymous namespace classifies single bytes for the URI and
 * query functions and recognises UTF-8 sequences for eliminateSpecialChars. Malformed text is not
 * reported; it is copied, skipped or measured as length 0.
 */
#include "app/Utilities.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/Clock.h"

float roundFloat(float x) { return std::floor(x + 0.5f); }

int32_t getCurrentTimeInMilliSeconds() {
    // Unsigned arithmetic wraps without overflow; the 32-bit pattern is what callers subtract.
    int64_t micros = engine::Clock::nowMicroseconds();
    // Whole seconds and the remainder are converted apart. Cutting the seconds to 32 bits before
    // multiplying loses nothing, since the product is only kept modulo 2^32 anyway.
    auto seconds = static_cast<uint64_t>(micros / 1'000'000);
    auto rest = static_cast<double>(micros % 1'000'000);
    // Rounding can give a full 1000, which simply carries into the seconds: 2,999,600 microseconds
    // are 2 s and 999,600, so 2000 + 1000 = 3000.
    auto millis = static_cast<uint32_t>(seconds) * 1000u + static_cast<uint32_t>(std::lround(rest / 1000.0));
    return static_cast<int32_t>(millis);
}

engine::Color3B randomColor() {
    // lrand48 is never negative, so the remainder is 0 to 254 and fits the byte. Separate
    // statements fix the order of the draws: red, green, blue.
    auto r = static_cast<uint8_t>(lrand48() % 255);
    auto g = static_cast<uint8_t>(lrand48() % 255);
    auto b = static_cast<uint8_t>(lrand48() % 255);
    return {r, g, b};
}

float randomFloat(float x) {
    // Single precision, in this order: d / (2^31 / (x + x)) - x.
    float d = static_cast<float>(lrand48());
    // The divisor scales the draw to 0..2x before x is taken off. With x = 10 it is 2^31 / 20, so
    // a draw of 2^30 gives 10 - 10 = 0. With x = 0 the divisor is infinite and the result is 0.
    return d / (2.1474836e9f / (x + x)) - x;
}

int randomInt(int a) {
    long d = lrand48();
    // There are 2a + 1 possible values, counted in long. For a = 3 the remainder is 0 to 6 and the
    // result -3 to 3; for a = 0 it is 0.
    return static_cast<int>(d % (2L * a + 1) - a);
}

void makeLookAt(const engine::Vec2& offset, const engine::Vec2& centre, const engine::Vec2& direction,
                engine::Mat4& out) {
    float angle = direction.getAngle(engine::Vec2(0.f, 1.f));
    // The product acts from right to left: the watched point goes to the origin, the turn leaves
    // it there, and the last shift puts it on centre. With centre (100, 50) and offset (20, 0),
    // the point (120, 50) goes to (0, 0) and ends at (100, 50). Another order would turn the world
    // about a different point.
    out = engine::Mat4::translation(centre.x, centre.y, 0.f);
    out = out * engine::Mat4::rotationZ(angle);
    out = out * engine::Mat4::translation(-(offset.x + centre.x), -(offset.y + centre.y), 0.f);
}

std::string generateRandomString(int length) {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string result;
    // 62 is the number of letters and digits without the array's terminating zero, which must not
    // be drawn. A length of zero or less gives an empty string.
    for (int i = 0; i < length; ++i) result += kAlphabet[lrand48() % 62];
    return result;
}

namespace {

// Compares ASCII ranges itself, so the result does not depend on the locale as isalnum would.
bool isAlphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Returns 0 to 15, or -1 for a byte that is no hexadecimal digit; callers must test the sign
// before using it.
int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Characters of \w (ECMAScript: A-Z a-z 0-9 _), "+" and "%".
bool isQueryKeyChar(unsigned char c) { return isAlphanumeric(c) || c == '_' || c == '+' || c == '%'; }

// Tests the third and fourth bytes of a sequence; the second has a range of its own that depends
// on the lead byte.
bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the well-formed UTF-8 sequence of two or more bytes starting at `i`, or 0.
size_t utf8SequenceLength(const std::string& s, size_t i) {
    // Reads past the end yield 0, which lies outside every range tested below, so a sequence cut
    // off by the end of the string is rejected without separate length checks.
    auto at = [&](size_t k) -> unsigned char { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    unsigned char lead = at(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would encode a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF, the last code point.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at(1) < low || at(1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (!isContinuation(at(k))) return 0;
    }
    return length;
}

}  // namespace

std::string uriEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three output bytes per input byte is the worst case, so the string never has to grow.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // The unsigned value keeps the index c >> 4 within 0 to 15 for bytes above 0x7F as well:
        // 0xE4 becomes "%E4".
        const auto c = static_cast<unsigned char>(ch);
        if (isAlphanumeric(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string uriDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    // An escape needs two bytes after the current one, so the loop stops where they no longer
    // exist and the tail is appended as it is.
    while (i + 2 < text.size()) {
        int high = hexValue(static_cast<unsigned char>(text[i + 1]));
        int low = hexValue(static_cast<unsigned char>(text[i + 2]));
        if (text[i] == '%' && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            // Skipping the whole escape keeps a decoded byte from being read again: "%2541"
            // becomes "%41", not "A".
            i += 3;
        } else {
            out += text[i];
            ++i;
        }
    }
    out.append(text, i, std::string::npos);
    return out;
}

std::map<std::string, std::string> parseQueryString(const std::string& text) {
    // The leftmost-first, non-overlapping matches of ([\w+%]+)=([^&]*), found without a regex
    // engine (whose backtracking recursion grows with the input). A run of key characters matches
    // exactly when the character after it is "=": no shorter run can be followed by one.
    std::map<std::string, std::string> result;
    size_t i = 0;
    while (i < text.size()) {
        if (!isQueryKeyChar(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t keyEnd = i;
        while (keyEnd < text.size() && isQueryKeyChar(static_cast<unsigned char>(text[keyEnd]))) ++keyEnd;
        if (keyEnd == text.size() || text[keyEnd] != '=') {
            // No key can start inside this run, so the scan resumes at the character that ended
            // it. In "x.y=1" the run "x" is dropped and "y" becomes the key.
            i = keyEnd;
            continue;
        }
        // The value runs to the next "&" and may hold further "=" signs: "a=b=c" maps a to "b=c".
        // An "=" at the very end gives an empty value.
        size_t valueEnd = text.find('&', keyEnd + 1);
        if (valueEnd == std::string::npos) valueEnd = text.size();
        result[text.substr(i, keyEnd - i)] = text.substr(keyEnd + 1, valueEnd - keyEnd - 1);
        i = valueEnd;
    }
    return result;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern is found at every position, so the loop would not end.
    if (from.empty()) return;
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Stepping over the inserted text lets `to` contain `from`: replacing "a" by "aa" still
        // ends.
        position += to.size();
    }
}

void eliminateSpecialChars(std::string& text) {
    // One pass does what the seven single-byte replacements do in turn: every replacement is ASCII,
    // so none of them creates a byte another one would rewrite.
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        // Must come before the switch, because bytes such as 0xC4 are also UTF-8 lead bytes. 0xFC
        // followed by "l" is no sequence and becomes "ue", while 0xC3 0xBC is copied whole.
        if (size_t sequence = utf8SequenceLength(text, i)) {
            out.append(text, i, sequence);
            i += sequence;
            continue;
        }
        switch (static_cast<unsigned char>(text[i])) {
            case 0xE4:
                out += "ae";
                break;
            case 0xF6:
                out += "oe";
                break;
            case 0xFC:
                out += "ue";
                break;
            case 0xC4:
                out += "Ae";
                break;
            case 0xD6:
                out += "Oe";
                break;
            case 0xDC:
                out += "Ue";
                break;
            case 0xDF:
                out += "s";
                break;
            default:
                out += text[i];
                break;
        }
        ++i;
    }
    text.swap(out);
}

// `text` must be non-null and zero-terminated; the terminator is no digit, sign or point, so it
// ends every step.
size_t decimalNumberLength(const char* text, bool exponent) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, digits = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    for (; isDigit(text[i]); ++i) ++digits;
    if (text[i] == '.') {
        for (++i; isDigit(text[i]); ++i) ++digits;
    }
    // The digits on both sides of the point count together, so "5." and ".5" both have length 2,
    // while "." or a lone sign has 0.
    if (digits == 0) return 0;
    if (exponent && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1, exponentDigits = 0;
        if (text[j] == '+' || text[j] == '-') ++j;
        for (; isDigit(text[j]); ++j) ++exponentDigits;
        // The exponent counts only if it has a digit: "1e+" has length 1, "-12.5e3x" has 7.
        if (exponentDigits > 0) i = j;
    }
    return i;
}

std::string shortenText(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Whole characters while they fit: the lead byte gives a character's length; a byte that cannot
    // start one (not UTF-8) counts as one character of its own.
    size_t cut = 0;
    while (cut < text.size()) {
        const auto lead = static_cast<unsigned char>(text[cut]);
        const size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                              : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xC0 && lead < 0xE0 ? 2
                                                            : 1;
        // The limit applies before the dots are added, so the result may be three bytes longer
        // than maxBytes. With a limit of 2, "a" followed by a two-byte character and "b" is cut to
        // "a...".
        if (cut + length > maxBytes) break;
        cut += length;
    }
    return text.substr(0, cut) + "...";
}
