// inkstride-texvariants [--mipmaps] BASE...
// For every BASE (a path without extension) reads BASE.png and writes BASE.dds.gz (DXT5) and
// BASE.pvr.ccz (RGBA8888), both with premultiplied alpha. The PNG stays as it is (straight alpha).
// Every texture that goes through here must have power-of-two edges.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "ImageFile.h"
#include "TextureWriters.h"
#include "engine/render/CompressedImage.h"

namespace {

// Reads the finished bytes back with the engine's own decoder, while they are still in memory. It
// compares the size of the top level, the number of levels and the alpha mode, not the pixels.
bool checkDecodes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                  const std::vector<assettools::Image>& levels, std::string& error) {
    const auto result = engine::decodeCompressedImage(path, bytes);
    if (!result) {
        error = path + ": written file does not read back: " + result.error;
        return false;
    }
    if (result.image->width != levels.front().width || result.image->height != levels.front().height ||
        result.image->levels.size() != levels.size() || !result.image->premultiplied) {
        error = path + ": written file reads back with other dimensions, levels or alpha mode";
        return false;
    }
    return true;
}

bool makeVariants(const std::string& base, bool mipmaps, std::string& error) {
    assettools::Image image;
    if (!assettools::loadPng(base + ".png", image, error)) return false;
    if (!assettools::isPowerOfTwo(image.width) || !assettools::isPowerOfTwo(image.height)) {
        error = base + ".png is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                ": compressed variants need power-of-two edges";
        return false;
    }
    // Premultiplying comes before the mip chain: averaging then weights colour by alpha, and the
    // hidden colour of transparent pixels does not bleed into smaller levels.
    const auto levels = assettools::mipChain(assettools::premultiplied(image), mipmaps);
    const auto dds = assettools::gzipBytes(assettools::ddsFile(levels));
    const auto pvr = assettools::cczBytes(assettools::pvrFile(levels));
    // Both variants are checked before either is written, so one that does not decode leaves the
    // files on disk as they were.
    return checkDecodes(base + ".dds.gz", dds, levels, error) && checkDecodes(base + ".pvr.ccz", pvr, levels, error) &&
           assettools::writeFile(base + ".dds.gz", dds, error) && assettools::writeFile(base + ".pvr.ccz", pvr, error);
}

}  // namespace

int main(int argc, char** argv) {
    bool mipmaps = false;
    int done = 0;
    try {
        for (int i = 1; i < argc; ++i) {
            // The switch acts on the bases after it: in "a --mipmaps b" only b gets mipmaps.
            if (std::strcmp(argv[i], "--mipmaps") == 0) {
                mipmaps = true;
                continue;
            }
            std::string error;
            // The first failure ends the run; variants already written for earlier bases stay.
            if (!makeVariants(argv[i], mipmaps, error)) {
                std::fprintf(stderr, "inkstride-texvariants: %s\n", error.c_str());
                return 1;
            }
            ++done;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "inkstride-texvariants: %s\n", e.what());
        return 1;
    }
    // Reached with no base at all, including a lone --mipmaps.
    if (done == 0) {
        std::fprintf(stderr, "usage: inkstride-texvariants [--mipmaps] BASE...\n");
        return 2;
    }
    return 0;
}
