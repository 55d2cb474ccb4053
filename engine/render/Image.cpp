/*
 * Decodes pictures through SDL_image into one tightly packed RGBA buffer and edits or saves that
 * buffer. Both decoding entry points hand their SDL surface to fromSurface, which fills size,
 * alpha flag, pixels and error text together. Trimming and premultiplying then work in place on
 * the same bytes, so the width and height must keep matching the buffer's length.
 */
#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine {

namespace {

// Takes over `loaded` and frees it on every path. When decoding or conversion fails, size and
// pixels keep their earlier values and only the error text tells why.
bool fromSurface(SDL_Surface* loaded, int& width, int& height, bool& hasAlpha, std::vector<uint8_t>& pixels,
                 std::string& error) {
    if (!loaded) {
        error = IMG_GetError();
        return false;
    }
    // Read before the conversion, since the converted surface has an alpha channel whatever the
    // source had. A palette counts as alpha because its entries may be transparent.
    hasAlpha = loaded->format->Amask != 0 || loaded->format->palette != nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = SDL_GetError();
        return false;
    }
    width = rgba->w;
    height = rgba->h;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < height; ++y) {
        // Copied row by row because SDL may pad rows: `pitch` can be larger than width * 4, while
        // `pixels` has no gaps.
        std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width) * 4],
                    static_cast<uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch),
                    static_cast<size_t>(width) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace

bool Image::initWithFile(const std::string& fullPath) {
    return fromSurface(IMG_Load(fullPath.c_str()), _width, _height, _hasAlpha, _pixels, _error);
}

bool Image::initWithBytes(const uint8_t* data, size_t size) {
    // SDL takes the length as an int, so sizes above its maximum are refused before the cast.
    if (!data || size == 0 || size > 0x7fffffff) {
        _error = "empty image data";
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 makes SDL_image close `rw`, also when decoding fails.
    return fromSurface(IMG_Load_RW(rw, 1), _width, _height, _hasAlpha, _pixels, _error);
}

void Image::initWithPixels(int width, int height, std::vector<uint8_t> rgba) {
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    _hasAlpha = true;
}

void Image::keepTopRows(int rows) {
    if (rows <= 0 || rows >= _height) return;
    _height = rows;
    // Rows start at the top, so cutting the tail drops the bottom ones: 4 x 16 kept to 10 rows
    // goes from 256 to 160 bytes.
    _pixels.resize(static_cast<size_t>(_width) * static_cast<size_t>(rows) * 4);
}

void Image::premultiplyAlpha() {
    for (size_t i = 0; i + 3 < _pixels.size(); i += 4) {
        unsigned a = _pixels[i + 3];
        if (a == 255) continue;
        // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. A
        // second call would darken the colours again.
        _pixels[i] = static_cast<uint8_t>((_pixels[i] * a + 127) / 255);
        _pixels[i + 1] = static_cast<uint8_t>((_pixels[i + 1] * a + 127) / 255);
        _pixels[i + 2] = static_cast<uint8_t>((_pixels[i + 2] * a + 127) / 255);
    }
}

bool Image::saveToPNG(const std::string& path) const {
    if (_width <= 0 || _height <= 0) return false;
    // The surface borrows the vector's memory without copying, so freeing it leaves the pixels
    // alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(_pixels.data()), _width, _height, 32,
                                                              _width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return false;
    int rc = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return rc == 0;
}

}  // namespace engine
