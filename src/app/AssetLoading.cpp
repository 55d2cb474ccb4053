/*
 * Loads textures through the engine's cache with a chain of fallbacks, and picks texture variants
 * and render target sizes from what the GPU offers. loadTextureSafe tries the requested file, then
 * the error texture, then a checkerboard built in memory. loadCompressedTexture first chooses the
 * file extension and then takes the same route, so a missing variant ends at the error texture
 * too.
 */
#include "app/AssetLoading.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"
#include "engine/system/MessageBox.h"

namespace {

// Stands in for the error texture when the assets lack it: a magenta and black checkerboard that
// nobody can mistake for content. Kept in the cache under the error texture's path.
engine::Texture2D* makeFallbackErrorTexture(engine::TextureCache* cache) {
    // 64 pixels in cells of 16 give 4 by 4 squares, at 4 bytes per pixel.
    constexpr int kSize = 64;
    constexpr int kCell = 16;
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Cells whose column and row add up to an even number are magenta: pixel (20, 5) is in
            // cell (1, 0) and black, pixel (20, 20) in cell (1, 1) and magenta.
            bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
            uint8_t* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    }
    engine::Texture2D* texture = engine::Texture2D::createWithData(
        pixels.data(), pixels.size(), engine::Texture2D::PixelFormat::RGBA8888, kSize, kSize);
    // Caching it under the error texture's path lets the next errorTexture call find it instead of
    // building another.
    if (texture) cache->addTexture(texture, ERROR_TEXTURE_PATH);
    return texture;
}

// The file is tried first; the lookup by key then finds a checkerboard from an earlier call, so
// the log line and the generation are reached only when neither gives a texture.
engine::Texture2D* errorTexture(engine::TextureCache* cache) {
    if (engine::Texture2D* texture = cache->addImage(ERROR_TEXTURE_PATH)) return texture;
    if (engine::Texture2D* texture = cache->getTextureForKey(ERROR_TEXTURE_PATH)) return texture;
    engine::log("The error texture %s is missing; using a generated one", ERROR_TEXTURE_PATH);
    return makeFallbackErrorTexture(cache);
}

}  // namespace

engine::Texture2D* loadTextureSafe(const std::string& path) {
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    // Both branches yield a temporary string, whose life the reference extends to the end of the
    // function.
    const std::string& file = path.empty() ? std::string(ERROR_TEXTURE_PATH) : path;
    if (engine::Texture2D* texture = cache->addImage(file)) return texture;
    // An empty path was replaced by the error texture's path above, so it skips the message box,
    // as does a direct request for the error texture.
    if (file != ERROR_TEXTURE_PATH) {
        engine::showMessageBox("Texture loading failed",
                               "Can't find texture with file name " + file + "\nLoading error texture instead.");
    }
    return errorTexture(cache);
}

std::string getCompressedTexturePath(const std::string& baseName) {
    const char* extension = "png";
    const bool compressed = engine::GLCapabilities::supportsPVRTC() || engine::GLCapabilities::supportsS3TC();
    // A software rasteriser decodes compressed texels on the CPU at every sample: the uncompressed
    // variant draws the same picture at a fraction of the cost.
    const bool software = compressed && engine::GLCapabilities::isSoftwareRenderer();
    // The order decides: a software renderer overrides both formats, and PVRTC wins over S3TC
    // where both are supported.
    if (software) {
        extension = "png";
    } else if (engine::GLCapabilities::supportsPVRTC()) {
        extension = "pvr.ccz";
    } else if (engine::GLCapabilities::supportsS3TC()) {
        extension = "dds.gz";
    }
    // The extension is appended, not exchanged, so baseName must come without one.
    std::string path = baseName + "." + extension;
    engine::log("Compressed texture path: %s%s", path.c_str(),
                software ? " (software rasteriser: the uncompressed variant)" : "");
    return path;
}

engine::Texture2D* loadCompressedTexture(const std::string& baseName) {
    return loadTextureSafe(getCompressedTexturePath(baseName));
}

// Without a view the height stays 0, which selects the smaller size.
int getRttTextureResolution() {
    float frameHeight = 0.f;
    if (engine::View* view = engine::Director::getInstance()->getOpenGLView()) {
        frameHeight = view->getFrameSize().height;
    }
    return rttTextureResolutionFor(frameHeight, engine::GLCapabilities::getMaxTextureSize());
}

// Kept free of GL and view calls, so it depends on its arguments alone. A height of 1080 gives
// 2048 and 1079 gives 1024; a height of 1440 with a largest texture of 1024 gives 1024.
int rttTextureResolutionFor(float frameHeight, int maxTextureSize) {
    return std::min(maxTextureSize, frameHeight >= 1080.f ? 2048 : 1024);
}
