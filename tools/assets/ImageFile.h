#pragma once
// RGBA8 images in memory and their PNG files, for the asset tools.

#include <cstdint>
#include <string>
#include <vector>

namespace assettools {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom, straight (not premultiplied) alpha

    std::uint8_t* pixel(int x, int y) { return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
    const std::uint8_t* pixel(int x, int y) const {
        return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    }
};

[[nodiscard]] bool loadPng(const std::string& path, Image& image, std::string& error);
[[nodiscard]] bool savePng(const std::string& path, const Image& image, std::string& error);
[[nodiscard]] bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

[[nodiscard]] bool isPowerOfTwo(int value);

}  // namespace assettools
