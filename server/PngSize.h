#pragma once
// The size of a PNG picture from its header alone (the signature and the IHDR chunk that must come
// first, its checksum included), without decoding it: how the server learns the size of the game's
// character art, which decides how close to a wall a player can pass.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct PngSize {
    uint32_t width = 0, height = 0;
};

// Empty unless `bytes` start with a PNG signature and a whole, intact IHDR chunk of a picture that has
// pixels (width and height from 1 to 2^31 - 1, as the format allows).
std::optional<PngSize> readPngSize(std::string_view bytes);
// The same for the file at `path`; empty too when it cannot be read.
std::optional<PngSize> readPngFileSize(const std::string& path);

}  // namespace server
