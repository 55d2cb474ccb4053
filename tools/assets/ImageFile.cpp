/*
 * Reads and writes PNG files through stb and plain byte files through stdio. A function that fails
 * returns false and sets error to a message that begins with the path.
 */
#include "ImageFile.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstring>

namespace assettools {

bool loadPng(const std::string& path, Image& image, std::string& error) {
    int channels = 0;
    // The final 4 makes stb deliver RGBA whatever the file holds, so the buffer has width * height
    // * 4 bytes.
    stbi_uc* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!data) {
        error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot read");
        return false;
    }
    image.rgba.assign(data, data + std::size_t(image.width) * std::size_t(image.height) * 4);
    stbi_image_free(data);
    return true;
}

bool savePng(const std::string& path, const Image& image, std::string& error) {
    stbi_write_png_compression_level = 9;
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": cannot create: " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed after a short write too; its flush can also
    // fail, for example on a full disk.
    if (std::fclose(file) != 0 || !ok) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

// 8 & 7 is 0, but 6 & 5 is 4. Zero would pass the bit test, hence value > 0.
bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

}  // namespace assettools
