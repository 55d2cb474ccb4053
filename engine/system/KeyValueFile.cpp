/*
 * Converts a map of strings to one checksummed byte string and back. serialize() appends the
 * records to the header and then computes the checksum over all of that for the trailer. parse()
 * walks the same layout with one moving position and gives up at the first deviation, and its
 * small readers advance that position as they accept input.
 */
#include "engine/system/KeyValueFile.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>

namespace engine::keyvaluefile {

namespace {

constexpr std::string_view HEADER = "inkstride-store 1\n";
constexpr std::string_view TRAILER = "end ";
constexpr size_t MAX_DIGITS = 9;

uint32_t crc32Of(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes the length as uInt: feed large inputs in slices.
    while (!bytes.empty()) {
        // A slice of at most 2^30 bytes fits a 32-bit uInt, and the running checksum carries over
        // from slice to slice.
        size_t slice = bytes.size() < (1u << 30) ? bytes.size() : (1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(slice));
        bytes.remove_prefix(slice);
    }
    return static_cast<uint32_t>(crc);
}

std::string hex8(uint32_t value) {
    // Eight digits and the closing zero byte; the padding turns 0x1f into "0000001f".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return std::string(text, 8);
}

// Reads a decimal number at `pos` (no sign, no leading zeros, at most MAX_DIGITS digits).
bool readNumber(std::string_view bytes, size_t& pos, size_t& value) {
    size_t start = pos;
    value = 0;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
        // A tenth digit is refused, so the largest value is 999999999 and the multiplication
        // cannot overflow.
        if (pos - start == MAX_DIGITS) return false;
        value = value * 10 + static_cast<size_t>(bytes[pos] - '0');
        ++pos;
    }
    size_t digits = pos - start;
    // "0" is accepted, while "07" and an empty run of digits are not.
    return digits > 0 && !(digits > 1 && bytes[start] == '0');
}

bool expect(std::string_view bytes, size_t& pos, char c) {
    if (pos >= bytes.size() || bytes[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::string serialize(const Entries& entries) {
    std::string out(HEADER);
    // The map iterates in key order, so equal maps give identical bytes. The entry "a" = "xy"
    // becomes "1 2", a line break, "axy" and a line break.
    for (const auto& [key, value] : entries) {
        out += std::to_string(key.size());
        out += ' ';
        out += std::to_string(value.size());
        out += '\n';
        out += key;
        out += value;
        out += '\n';
    }
    uint32_t crc = crc32Of(out);
    out += TRAILER;
    out += std::to_string(entries.size());
    out += ' ';
    out += hex8(crc);
    out += '\n';
    return out;
}

bool parse(std::string_view bytes, Entries& entries, std::string& error) {
    entries.clear();
    // Clears the entries read so far, so a caller does not see part of a damaged file.
    auto fail = [&](const char* reason) {
        entries.clear();
        error = reason;
        return false;
    };
    if (bytes.substr(0, HEADER.size()) != HEADER) return fail("not a store file (bad header)");
    size_t pos = HEADER.size();
    while (true) {
        if (pos >= bytes.size()) return fail("truncated (no trailer)");
        // Tested only where a record would begin. Records start with a digit and their contents
        // are skipped by length, so "end " inside a value does not stop the loop.
        if (bytes.substr(pos, TRAILER.size()) == TRAILER) break;
        size_t keyLength = 0, valueLength = 0;
        if (!readNumber(bytes, pos, keyLength) || !expect(bytes, pos, ' ') || !readNumber(bytes, pos, valueLength) ||
            !expect(bytes, pos, '\n')) {
            return fail("malformed record header");
        }
        if (keyLength == 0) return fail("empty key");
        size_t remaining = bytes.size() - pos;
        // Subtracting, once the key is known to fit, avoids a sum: with 10 bytes remaining and a
        // key of 4, the value may have at most 6.
        if (keyLength > remaining || valueLength > remaining - keyLength) return fail("truncated record");
        std::string key(bytes.substr(pos, keyLength));
        pos += keyLength;
        std::string value(bytes.substr(pos, valueLength));
        pos += valueLength;
        if (!expect(bytes, pos, '\n')) return fail("record not terminated");
        if (!entries.emplace(std::move(key), std::move(value)).second) return fail("duplicate key");
    }
    // At this point pos is at the start of the trailer, so this covers the same range that
    // serialize() summed.
    uint32_t crc = crc32Of(bytes.substr(0, pos));
    pos += TRAILER.size();
    size_t count = 0;
    if (!readNumber(bytes, pos, count) || !expect(bytes, pos, ' ')) return fail("malformed trailer");
    if (count != entries.size()) return fail("entry count does not match");
    // Comparing the whole rest checks the checksum, the final line break and the absence of
    // further bytes at once.
    if (bytes.substr(pos) != hex8(crc) + "\n") return fail("checksum mismatch or bytes after the trailer");
    error.clear();
    return true;
}

}  // namespace engine::keyvaluefile
