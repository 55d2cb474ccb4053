#pragma once
// Writers of the compressed texture files the engine reads (engine/render/CompressedImage.h):
// a DXT5 DDS file behind gzip (".dds.gz") and an RGBA8888 PVR v3 file behind a CCZ header and
// zlib (".pvr.ccz"). Both hold premultiplied alpha and say so in their headers.

#include <cstdint>
#include <vector>

#include "ImageFile.h"

namespace assettools {

// Straight alpha to premultiplied alpha, rounded to nearest.
[[nodiscard]] Image premultiplied(const Image& image);

// Level 0 is the image; each further level halves both edges (at least 1) with a 2x2 box filter,
// down to 1 x 1 when `full`, otherwise only level 0. Expects premultiplied pixels.
[[nodiscard]] std::vector<Image> mipChain(const Image& image, bool full);

[[nodiscard]] std::vector<std::uint8_t> encodeDxt5(const Image& image);

// Whole files, uncompressed containers.
[[nodiscard]] std::vector<std::uint8_t> ddsFile(const std::vector<Image>& levels);
[[nodiscard]] std::vector<std::uint8_t> pvrFile(const std::vector<Image>& levels);

// gzip with a zero time stamp (so the same input always gives the same bytes).
[[nodiscard]] std::vector<std::uint8_t> gzipBytes(const std::vector<std::uint8_t>& data);
// "CCZ!", zlib type 0, version 2, reserved 0, uncompressed length; then the zlib stream.
[[nodiscard]] std::vector<std::uint8_t> cczBytes(const std::vector<std::uint8_t>& data);

}  // namespace assettools
