#pragma once
// Decoded pixels in memory: RGBA8888, rows from the top of the picture.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Image {
public:
    // PNG or JPEG (anything SDL_image decodes). Returns false with an error text on failure.
    [[nodiscard]] bool initWithFile(const std::string& fullPath);
    [[nodiscard]] bool initWithBytes(const uint8_t* data, size_t size);
    void initWithPixels(int width, int height, std::vector<uint8_t> rgba);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const std::vector<uint8_t>& getPixels() const { return _pixels; }
    std::vector<uint8_t>& getPixels() { return _pixels; }
    const std::string& getError() const { return _error; }
    bool hasAlpha() const { return _hasAlpha; }

    // Drops the rows under the top `rows` (nothing when it has no more).
    void keepTopRows(int rows);
    // Multiplies colour channels by alpha (the engine draws textures premultiplied).
    void premultiplyAlpha();
    // Writes a PNG; returns false on failure.
    [[nodiscard]] bool saveToPNG(const std::string& path) const;

private:
    int _width = 0;
    int _height = 0;
    bool _hasAlpha = true;
    std::vector<uint8_t> _pixels;
    std::string _error;
};

}  // namespace engine
