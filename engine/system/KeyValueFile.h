#pragma once
// The on-disk form of the key-value store: a small length-prefixed text format that holds keys and
// values of any byte content (zero bytes and line breaks included).
//
//   inkstride-store 1\n                       header line
//   <key length> <value length>\n             one record per entry, keys in byte order:
//   <key bytes><value bytes>\n                  the lengths are decimal byte counts
//   end <entry count> <crc32>\n               trailer; the CRC-32 (8 lower-case hex digits) covers
//                                             every byte before "end"
//
// Lengths and the count are plain decimals without sign or leading zeros, at most 9 digits. Keys are
// non-empty and unique. Anything else (a torn tail, a flipped bit, bytes after the trailer) makes
// the whole file unreadable: the reader never guesses.

#include <map>
#include <string>
#include <string_view>

namespace engine::keyvaluefile {

using Entries = std::map<std::string, std::string>;

std::string serialize(const Entries& entries);

// Fills `entries` (cleared first) or returns false with a short reason in `error`.
[[nodiscard]] bool parse(std::string_view bytes, Entries& entries, std::string& error);

}  // namespace engine::keyvaluefile
