// Feeds arbitrary bytes to the compressed texture readers: they must never crash, read out of
// bounds or allocate without bound, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/CompressedImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (auto result : {engine::decodeDdsGz(bytes), engine::decodePvrCcz(bytes), engine::decodeDds(bytes),
                        engine::decodePvr(bytes)}) {
        if (!result) continue;
        const engine::CompressedImage& image = *result.image;
        // Keep the CPU fallback cheap: expand only small images.
        if (engine::isDxtFormat(image.format) && image.width <= 256 && image.height <= 256)
            (void)engine::decompressDxt(image.format, image.width, image.height, image.levels.front());
    }
    return 0;
}
