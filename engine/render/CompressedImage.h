#pragma once
// Readers of the GPU-compressed texture files the game ships beside its PNGs:
// ".dds.gz" (a gzip-compressed DDS file holding DXT1/DXT3/DXT5 blocks) and ".pvr.ccz"
// (a PVR version 3 file behind a 16-byte CCZ header and zlib). The readers never trust the
// file: every size is checked before it is used, and a malformed file yields an error text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class CompressedFormat {
    DXT1,
    DXT3,
    DXT5,
    RGBA8888,
    RGB565,
    PVRTC2_RGB,
    PVRTC2_RGBA,
    PVRTC4_RGB,
    PVRTC4_RGBA,
};

struct CompressedImage {
    CompressedFormat format = CompressedFormat::RGBA8888;
    int width = 0;   // pixels of level 0
    int height = 0;  // pixels of level 0
    bool premultiplied = false;
    // Level 0 first; level i is max(1, width >> i) x max(1, height >> i) pixels.
    std::vector<std::vector<std::uint8_t>> levels;
};

struct CompressedImageResult {
    std::optional<CompressedImage> image;  // set on success
    std::string error;                     // set on failure
    explicit operator bool() const { return image.has_value(); }
};

// Largest edge a file may declare; larger ones are rejected as malformed.
inline constexpr int kMaxCompressedImageEdge = 16384;

[[nodiscard]] bool isDxtFormat(CompressedFormat format);
[[nodiscard]] bool isPvrtcFormat(CompressedFormat format);
[[nodiscard]] const char* compressedFormatName(CompressedFormat format);

// Bytes of one mip level of the given size (0 when the size is not positive).
[[nodiscard]] std::size_t compressedLevelSize(CompressedFormat format, int width, int height);

// Uncompressed containers (the bytes after gunzip / after the CCZ header and inflate).
[[nodiscard]] CompressedImageResult decodeDds(std::span<const std::uint8_t> bytes);
[[nodiscard]] CompressedImageResult decodePvr(std::span<const std::uint8_t> bytes);

// The files as shipped.
[[nodiscard]] CompressedImageResult decodeDdsGz(std::span<const std::uint8_t> fileBytes);
[[nodiscard]] CompressedImageResult decodePvrCcz(std::span<const std::uint8_t> fileBytes);

// Picks the reader by the file name's ending (".dds.gz", ".pvr.ccz", ".dds", ".pvr").
[[nodiscard]] CompressedImageResult decodeCompressedImage(std::string_view fileName,
                                                          std::span<const std::uint8_t> fileBytes);

// Expands DXT1/DXT3/DXT5 blocks of a width x height level to RGBA8888 rows (top row first),
// for GPUs without S3TC. Alpha is left as stored (premultiplied if the file says so).
// Returns an empty vector when the format is not DXT or the block data is too short.
[[nodiscard]] std::vector<std::uint8_t> decompressDxt(CompressedFormat format, int width, int height,
                                                      std::span<const std::uint8_t> blocks);

}  // namespace engine
