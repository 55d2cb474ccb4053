#pragma once
// A form body or query string, "name=value&name=value": split at "&" into pairs first, then each name
// and value percent-decoded exactly once with the game's own decoder ("%41" is "A"; a "%" without two
// hexadecimal digits stays as it is; "+" stays "+"). So a value sent as it is (the game's token part
// today) and the same value percent-encoded (its later clients) read the same.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class Form {
public:
    static constexpr size_t MAX_FIELDS = 64;
    static constexpr size_t MAX_NAME_BYTES = 64;

    struct Field {
        std::string name;
        std::string value;
    };

    // Empty pairs ("&&", a leading "&") are skipped; a pair without "=" is a name with an empty value.
    // Refused, with a reason naming no value: more than MAX_FIELDS pairs, an empty or too long name, a
    // name given twice (which of two values counts would be a guess).
    [[nodiscard]] static std::optional<Form> parse(std::string_view text, std::string* reason = nullptr);

    // Null when the field is absent.
    const std::string* find(std::string_view name) const;
    const std::vector<Field>& fields() const { return _fields; }

private:
    std::vector<Field> _fields;
};

}  // namespace server
