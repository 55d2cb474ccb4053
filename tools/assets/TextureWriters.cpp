/*
 * Turns a straight-alpha image into the bytes of texture files, all in memory. The caller chains
 * the steps: premultiply, build the levels, put them behind a DDS or PVR header, then compress the
 * result as gzip or CCZ. The level list runs from largest to smallest and must not be empty, since
 * both headers take their size from its front. A zlib failure is thrown as std::runtime_error.
 */
#include "TextureWriters.h"

#include <stb/stb_dxt.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace assettools {

namespace {

// Low byte first, whatever the byte order of the machine: 124 becomes 7C 00 00 00.
void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void appendBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Compresses in one go; windowBits also selects the wrapper that zlib puts around the data.
std::vector<std::uint8_t> deflateAll(const std::vector<std::uint8_t>& data, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst-case size, so a single Z_FINISH call can complete. Any status
    // but Z_STREAM_END is therefore an error.
    std::vector<std::uint8_t> out(deflateBound(&stream, uLong(data.size())) + 64);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // Comes before the status check so that the throw does not leak zlib's state.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    return out;
}

}  // namespace

Image premultiplied(const Image& image) {
    Image out = image;
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        const unsigned a = out.rgba[i + 3];
        // Adding 127 rounds to nearest: 101 at alpha 128 is 50.7 and becomes 51, where plain
        // division would give 50. At alpha 255 colours stay unchanged.
        for (size_t c = 0; c < 3; ++c) out.rgba[i + c] = std::uint8_t((out.rgba[i + c] * a + 127) / 255);
    }
    return out;
}

std::vector<Image> mipChain(const Image& image, bool full) {
    std::vector<Image> levels{image};
    // Goes on until both edges are 1: 4 x 1, 2 x 1, 1 x 1.
    while (full && (levels.back().width > 1 || levels.back().height > 1)) {
        // This reference points into levels and the push_back below may move the elements, so it
        // is taken anew each round and not used after the push.
        const Image& src = levels.back();
        Image dst;
        dst.width = std::max(1, src.width / 2);
        dst.height = std::max(1, src.height / 2);
        dst.rgba.resize(std::size_t(dst.width) * std::size_t(dst.height) * 4);
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The clamp matters once an edge has shrunk to 1: y0 and y1 are then both 0,
                    // the same row counts twice and the average stays right.
                    const int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
                    const int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
                    const int sum =
                        src.pixel(x0, y0)[c] + src.pixel(x1, y0)[c] + src.pixel(x0, y1)[c] + src.pixel(x1, y1)[c];
                    dst.pixel(x, y)[c] = std::uint8_t((sum + 2) / 4);
                }
        levels.push_back(std::move(dst));
    }
    return levels;
}

std::vector<std::uint8_t> encodeDxt5(const Image& image) {
    std::vector<std::uint8_t> out;
    // Rounds up to whole blocks of 16 bytes: 8 x 8 pixels make 4 blocks or 64 bytes, and a 2 x 2
    // level still takes one block.
    const int blocksWide = (image.width + 3) / 4, blocksHigh = (image.height + 3) / 4;
    out.reserve(std::size_t(blocksWide) * std::size_t(blocksHigh) * 16);
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx) {
            // Levels smaller than a block repeat their edge pixels.
            std::uint8_t tile[64], block[16];
            for (int p = 0; p < 16; ++p) {
                const int x = std::min(bx * 4 + p % 4, image.width - 1);
                const int y = std::min(by * 4 + p / 4, image.height - 1);
                std::memcpy(tile + p * 4, image.pixel(x, y), 4);
            }
            // The 1 asks for an alpha block as well, which makes the output 16 bytes instead of 8.
            stb_compress_dxt_block(block, tile, 1, STB_DXT_HIGHQUAL);
            out.insert(out.end(), block, block + 16);
        }
    return out;
}

std::vector<std::uint8_t> ddsFile(const std::vector<Image>& levels) {
    std::vector<std::vector<std::uint8_t>> blocks;
    // Encoded ahead of the header, which needs the byte size of the largest level.
    for (const Image& level : levels) blocks.push_back(encodeDxt5(level));
    const bool mipmapped = levels.size() > 1;
    std::vector<std::uint8_t> out = {'D', 'D', 'S', ' '};
    // The header size without the four magic bytes: the 31 fields of 4 bytes from here on. Adding
    // or dropping one would shift the pixel data.
    appendLe32(out, 124);
    // caps, height, width, pixel format, linear size (+ mip count)
    appendLe32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (mipmapped ? 0x20000u : 0u));
    appendLe32(out, std::uint32_t(levels.front().height));
    appendLe32(out, std::uint32_t(levels.front().width));
    appendLe32(out, std::uint32_t(blocks.front().size()));
    appendLe32(out, 0);  // depth
    appendLe32(out, std::uint32_t(levels.size()));
    for (int i = 0; i < 11; ++i) appendLe32(out, 0);
    // The size of the pixel format part: this field, the flags, the four letters and five zero
    // fields, 8 * 4 bytes.
    appendLe32(out, 32);
    appendLe32(out, 0x4 | 0x8000);  // FourCC data, premultiplied alpha
    out.insert(out.end(), {'D', 'X', 'T', '5'});
    for (int i = 0; i < 5; ++i) appendLe32(out, 0);
    appendLe32(out, 0x1000 | (mipmapped ? 0x400008u : 0u));  // texture (+ complex, mipmap)
    for (int i = 0; i < 4; ++i) appendLe32(out, 0);
    for (const auto& level : blocks) out.insert(out.end(), level.begin(), level.end());
    return out;
}

std::vector<std::uint8_t> pvrFile(const std::vector<Image>& levels) {
    std::vector<std::uint8_t> out;
    appendLe32(out, 0x03525650);
    appendLe32(out, 0x02);                        // premultiplied
    out.insert(out.end(), {'r', 'g', 'b', 'a'});  // channel order
    out.insert(out.end(), {8, 8, 8, 8});          // bits per channel
    appendLe32(out, 0);                           // linear RGB colour space
    appendLe32(out, 0);                           // unsigned normalised bytes
    appendLe32(out, std::uint32_t(levels.front().height));
    appendLe32(out, std::uint32_t(levels.front().width));
    appendLe32(out, 1);  // depth
    appendLe32(out, 1);  // surfaces
    appendLe32(out, 1);  // faces
    appendLe32(out, std::uint32_t(levels.size()));
    appendLe32(out, 0);  // no metadata
    // No level sizes are stored, so a reader has to derive them by halving the edges, as
    // mipChain() does.
    for (const Image& level : levels) out.insert(out.end(), level.rgba.begin(), level.rgba.end());
    return out;
}

// Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
std::vector<std::uint8_t> gzipBytes(const std::vector<std::uint8_t>& data) { return deflateAll(data, 16 + MAX_WBITS); }

std::vector<std::uint8_t> cczBytes(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out = {'C', 'C', 'Z', '!', 0, 0, 0, 2};
    appendBe32(out, 0);
    // The unpacked size lets a reader allocate its buffer up front. It is big-endian, unlike the
    // fields of the PVR data inside.
    appendBe32(out, std::uint32_t(data.size()));
    const std::vector<std::uint8_t> packed = deflateAll(data, MAX_WBITS);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

}  // namespace assettools
