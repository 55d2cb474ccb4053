#include "engine/render/ImageAtlas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// Textures start this small and double until everything left fits or the largest size is reached.
constexpr int SMALLEST_SIZE = 64;

// Copies `image` into `pixels` (a square of `size`, rows from the top) with its top-left pixel at
// (x, y), and repeats its edge pixels BORDER pixels outwards on every side.
void blit(const Image& image, std::vector<uint8_t>& pixels, int size, int x, int y) {
    const int w = image.getWidth();
    const int h = image.getHeight();
    const uint8_t* source = image.getPixels().data();
    for (int row = -ImageAtlas::BORDER; row < h + ImageAtlas::BORDER; ++row) {
        const int sourceRow = std::clamp(row, 0, h - 1);
        for (int column = -ImageAtlas::BORDER; column < w + ImageAtlas::BORDER; ++column) {
            const int sourceColumn = std::clamp(column, 0, w - 1);
            const size_t to =
                (static_cast<size_t>(y + row) * static_cast<size_t>(size) + static_cast<size_t>(x + column)) * 4;
            const size_t from =
                (static_cast<size_t>(sourceRow) * static_cast<size_t>(w) + static_cast<size_t>(sourceColumn)) * 4;
            std::memcpy(&pixels[to], &source[from], 4);
        }
    }
}

// Packs as many of `rects` as fit a square of `size`; true when all of them did.
bool packInto(std::vector<stbrp_rect>& rects, int size) {
    std::vector<stbrp_node> nodes(static_cast<size_t>(size));
    stbrp_context context;
    stbrp_init_target(&context, size, size, nodes.data(), static_cast<int>(nodes.size()));
    for (stbrp_rect& rect : rects) rect.was_packed = 0;
    return stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1;
}

}  // namespace

std::vector<SpriteFrame*> ImageAtlas::pack(const std::vector<const Image*>& images, int maxSize) {
    std::vector<SpriteFrame*> frames(images.size(), nullptr);
    if (maxSize <= 0) maxSize = GLCapabilities::getMaxTextureSize();
    if (maxSize <= 0) return frames;

    // What is still to be packed: the index of the image in `images` (the rect's id), its size with the border on both
    // sides.
    std::vector<stbrp_rect> left;
    for (size_t i = 0; i < images.size(); ++i) {
        const Image* image = images[i];
        if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) continue;
        const int w = image->getWidth() + 2 * BORDER;
        const int h = image->getHeight() + 2 * BORDER;
        if (w > maxSize || h > maxSize) continue;
        stbrp_rect rect{};
        rect.id = static_cast<int>(i);
        rect.w = w;
        rect.h = h;
        left.push_back(rect);
    }

    while (!left.empty()) {
        int size = std::min(SMALLEST_SIZE, maxSize);
        while (!packInto(left, size) && size < maxSize) size = std::min(size * 2, maxSize);

        std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
        std::vector<stbrp_rect> packed;
        std::vector<stbrp_rect> rest;
        for (const stbrp_rect& rect : left) (rect.was_packed ? packed : rest).push_back(rect);
        if (packed.empty()) break;  // cannot happen for rects that fit, but never loop for ever
        for (const stbrp_rect& rect : packed) {
            blit(*images[static_cast<size_t>(rect.id)], pixels, size, rect.x + BORDER, rect.y + BORDER);
        }
        Texture2D* texture =
            Texture2D::createWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, size, size);
        if (!texture) {
            log("ImageAtlas: the GPU refused a %dx%d texture", size, size);
            break;
        }
        texture->setPremultipliedAlpha(true);
        for (const stbrp_rect& rect : packed) {
            const Image& image = *images[static_cast<size_t>(rect.id)];
            frames[static_cast<size_t>(rect.id)] = SpriteFrame::createWithTexture(
                texture, Rect(static_cast<float>(rect.x + BORDER), static_cast<float>(rect.y + BORDER),
                              static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight())));
        }
        left = std::move(rest);
    }
    return frames;
}

}  // namespace engine
