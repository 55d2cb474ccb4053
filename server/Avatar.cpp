#include "Avatar.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "Crypto.h"

namespace server {

namespace {

void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out, static_cast<uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string avatarKey(std::string_view localName) {
    return sha256Hex("avatar:" + std::string(localName)).substr(0, 16);
}

std::string pictureAddress(const std::string& kept, const std::string& baseUrl) {
    return kept.rfind('/', 0) == 0 ? baseUrl + kept : kept;
}

std::string avatarPng(std::string_view key, int size) {
    const std::string hash = sha256Hex(key);
    auto nibble = [&](size_t i) {
        const char c = hash[i % hash.size()];
        return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    };
    // A strong colour on a pale ground.
    const uint8_t r = static_cast<uint8_t>(40 + nibble(0) * 12), g = static_cast<uint8_t>(40 + nibble(1) * 12),
                  b = static_cast<uint8_t>(40 + nibble(2) * 12);
    bool cells[5][5];
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) cells[y][x] = cells[y][4 - x] = nibble(3 + static_cast<size_t>(y * 3 + x)) % 2;
    }
    std::string raw;
    raw.reserve(static_cast<size_t>(size) * static_cast<size_t>(size * 3 + 1));
    const int margin = size / 10, cell = (size - 2 * margin) / 5;
    for (int py = 0; py < size; ++py) {
        raw += '\0';  // no filter
        for (int px = 0; px < size; ++px) {
            const int cx = (px - margin) / cell, cy = (py - margin) / cell;
            const bool on = px >= margin && py >= margin && cx < 5 && cy < 5 && cells[cy][cx];
            raw += static_cast<char>(on ? r : 240);
            raw += static_cast<char>(on ? g : 240);
            raw += static_cast<char>(on ? b : 235);
        }
    }
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
              9);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(size));
    appendBigEndian(header, static_cast<uint32_t>(size));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, not interlaced
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    appendChunk(png, "IEND", "");
    return png;
}

}  // namespace server
