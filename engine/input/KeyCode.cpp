/*
 * Converts key names to KeyCode values and back. Named keys share one table that is searched in
 * both directions, while letters and digits are computed as offsets from the first enumerator of
 * their run. Those runs, and F1 to F12 for parsing, must therefore stay contiguous and in order in
 * the enum.
 */
#include "engine/input/KeyCode.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {
struct NamedKey {
    const char* name;
    KeyCode code;
};
constexpr NamedKey kNamedKeys[] = {
    {"escape", KeyCode::ESCAPE},     {"back", KeyCode::BACK},           {"enter", KeyCode::ENTER},
    {"space", KeyCode::SPACE},       {"backspace", KeyCode::BACKSPACE}, {"tab", KeyCode::TAB},
    {"up", KeyCode::UP_ARROW},       {"down", KeyCode::DOWN_ARROW},     {"left", KeyCode::LEFT_ARROW},
    {"right", KeyCode::RIGHT_ARROW}, {"pageup", KeyCode::PAGE_UP},      {"pagedown", KeyCode::PAGE_DOWN},
};
}  // namespace

KeyCode keyCodeFromName(const std::string& rawName) {
    std::string name = rawName;
    // Names match in any case. The lambda takes unsigned char because tolower is undefined for
    // negative char values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& k : kNamedKeys) {
        if (name == k.name) return k.code;
    }
    // 'd' is three past 'a', so "d" gives A + 3, which is D.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'a'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_0) + (name[0] - '0'));
    // A lone "f" was already taken as a letter. "f5" gives n = 5 and F1 + 4; "foo" parses as 0 and
    // "f13" as 13, so both end as UNKNOWN.
    if (name.size() >= 2 && name[0] == 'f') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
    }
    return KeyCode::UNKNOWN;
}

// The returned text has static lifetime, so callers must not free it.
const char* keyCodeName(KeyCode code) {
    for (const auto& k : kNamedKeys) {
        if (k.code == code) return k.name;
    }
    static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    int c = static_cast<int>(code);
    if (c >= static_cast<int>(KeyCode::A) && c <= static_cast<int>(KeyCode::Z))
        return letters[c - static_cast<int>(KeyCode::A)];
    static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (c >= static_cast<int>(KeyCode::KEY_0) && c <= static_cast<int>(KeyCode::KEY_9))
        return digits[c - static_cast<int>(KeyCode::KEY_0)];
    return "unknown";
}

}  // namespace engine
