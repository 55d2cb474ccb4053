/*
 * Turns a compressed texture file on disk into a GPU texture. The bytes are read whole, decoded
 * into a CompressedImage, and then routed by format and by what GLCapabilities reports. Formats
 * the GPU can sample go up with their whole mip chain through uploadCompressed, while expanded DXT
 * and plain pixels go up as level 0 alone. A failure at any stage returns nullptr with a text in
 * error, which a successful load leaves untouched.
 */
#include <string>
#include <vector>

#include "engine/render/CompressedImage.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/Texture2D.h"
#include "engine/system/FileUtils.h"

namespace engine {

namespace {

// The RGB and RGBA variants of PVRTC share one pixel format per bit rate, so the alpha distinction
// is dropped here.
Texture2D::PixelFormat pixelFormatOf(CompressedFormat f) {
    switch (f) {
        case CompressedFormat::DXT1:
            return Texture2D::PixelFormat::DXT1;
        case CompressedFormat::DXT3:
            return Texture2D::PixelFormat::DXT3;
        case CompressedFormat::DXT5:
            return Texture2D::PixelFormat::DXT5;
        case CompressedFormat::PVRTC2_RGB:
        case CompressedFormat::PVRTC2_RGBA:
            return Texture2D::PixelFormat::PVRTC2;
        case CompressedFormat::PVRTC4_RGB:
        case CompressedFormat::PVRTC4_RGBA:
            return Texture2D::PixelFormat::PVRTC4;
        case CompressedFormat::RGB565:
            return Texture2D::PixelFormat::RGB565;
        case CompressedFormat::RGBA8888:
            return Texture2D::PixelFormat::RGBA8888;
    }
    return Texture2D::PixelFormat::RGBA8888;
}

// The two arrays run in parallel, entry i describing mip level i. The pointers borrow the vectors
// inside image, so image must stay alive and unchanged until the create call returns.
Texture2D* uploadCompressed(const CompressedImage& image) {
    std::vector<const uint8_t*> data;
    std::vector<size_t> sizes;
    for (const auto& level : image.levels) {
        data.push_back(level.data());
        sizes.push_back(level.size());
    }
    return Texture2D::createWithCompressedLevels(data.data(), sizes.data(), static_cast<int>(data.size()),
                                                 pixelFormatOf(image.format), image.width, image.height,
                                                 image.premultiplied);
}

}  // namespace

// ".dds.gz" and ".pvr.ccz": uploaded compressed when the GPU can sample the format, otherwise expanded
// on the CPU (DXT) or refused (PVRTC, which only PowerVR GPUs read).
Texture2D* loadCompressedTextureFile(const std::string& fullPath, std::string& error) {
    std::vector<uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(fullPath);
    // An empty file is reported the same way as an unreadable one.
    if (bytes.empty()) {
        error = "cannot read " + fullPath;
        return nullptr;
    }
    CompressedImageResult result = decodeCompressedImage(fullPath, bytes);
    if (!result) {
        error = result.error;
        return nullptr;
    }
    // A reference into result, so result has to outlive every use of image below.
    const CompressedImage& image = *result.image;
    Texture2D* texture = nullptr;
    if (isDxtFormat(image.format)) {
        if (GLCapabilities::supportsS3TC()) {
            texture = uploadCompressed(image);
        } else {
            // Only level 0 is expanded, so the texture gets no mip levels from the file on this
            // path.
            std::vector<uint8_t> rgba = decompressDxt(image.format, image.width, image.height, image.levels[0]);
            if (!rgba.empty())
                texture = Texture2D::createWithData(rgba.data(), rgba.size(), Texture2D::PixelFormat::RGBA8888,
                                                    image.width, image.height);
        }
    } else if (isPvrtcFormat(image.format)) {
        if (!GLCapabilities::supportsPVRTC()) {
            error = "this GPU cannot read PVRTC textures: " + fullPath;
            return nullptr;
        }
        texture = uploadCompressed(image);
    } else {
        texture = Texture2D::createWithData(image.levels[0].data(), image.levels[0].size(), pixelFormatOf(image.format),
                                            image.width, image.height);
    }
    // Also reached when decompressDxt returned nothing, because texture is then still null.
    if (!texture) {
        error = "the GPU refused the texture " + fullPath;
        return nullptr;
    }
    // createWithData is not given the flag, so it is set here for every path.
    texture->setPremultipliedAlpha(image.premultiplied);
    return texture;
}

}  // namespace engine
