/*
 * Finds a PNG's width and height from its first 33 bytes. The file variant reads just those bytes
 * and passes them to the in-memory variant, which checks signature, chunk length, type and
 * checksum before it accepts the two numbers.
 */
#include "PngSize.h"

#include <zlib.h>

#include <fstream>

namespace server {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 13 + 4;  // signature, length, type, IHDR data, checksum
constexpr uint32_t kLargest = 0x7FFFFFFFu;

uint32_t bigEndian(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

std::optional<PngSize> readPngSize(std::string_view bytes) {
    if (bytes.size() < kHeaderBytes || bytes.substr(0, 8) != kSignature) return std::nullopt;
    if (bigEndian(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    const std::string_view typed = bytes.substr(12, 4 + 13);
    // The checksum covers chunk type and data but not the length field, hence 17 bytes from offset
    // 12; the stored value follows at 12 + 17 = 29.
    const uLong checksum = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    if (bigEndian(bytes, 29) != checksum) return std::nullopt;
    const PngSize size{bigEndian(bytes, 16), bigEndian(bytes, 20)};
    if (size.width == 0 || size.height == 0 || size.width > kLargest || size.height > kLargest) return std::nullopt;
    return size;
}

std::optional<PngSize> readPngFileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(kHeaderBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A missing or short file leaves fewer than 33 bytes, which readPngSize refuses by length.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return readPngSize(bytes);
}

}  // namespace server
