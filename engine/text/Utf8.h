#pragma once
// UTF-8 decoding for text that comes from files, language tables and the record server.

#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Code points of `text`. Every malformed part (a stray continuation byte, a truncated or overlong
// sequence, a surrogate, a value above U+10FFFF) becomes one U+FFFD per offending byte, so the
// decoder never stops early and never reads past the end.
std::u32string decodeUtf8(std::string_view text);

}  // namespace engine
