/*
 * Reads DDS and PVR version 3 textures into a CompressedImage with one byte vector per mip level,
 * and can expand DXT blocks to RGBA pixels. decodeCompressedImage chooses a decoder by file
 * ending; the gzip and CCZ decoders inflate their payload in memory and pass it to the plain DDS
 * or PVR decoder. Those check the header, settle format and size, and let takeLevels cut out the
 * levels. Helpers report trouble as false with a text, which the decoders prefix and return
 * through failure. No state is kept between calls.
 */
#include "engine/render/CompressedImage.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// A shipped texture is at most a few tens of MiB once inflated; anything beyond this is refused
// before it is allocated (output grows only as fast as the compressed stream really produces it).
constexpr std::size_t kMaxInflatedBytes = 512u * 1024u * 1024u;

// Sets only the error and leaves the image as the result type initialises it.
CompressedImageResult failure(std::string text) {
    CompressedImageResult result;
    result.error = std::move(text);
    return result;
}

// Does no bounds check: the caller must know that four bytes exist at offset. Each byte is widened
// to unsigned before its shift, so a high top byte cannot overflow a signed int. The bytes 7C 00
// 00 00 give 124.
std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
           std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

// The low half comes first, eight bytes in all.
std::uint64_t readLe64(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint64_t(readLe32(bytes, offset)) | std::uint64_t(readLe32(bytes, offset + 4)) << 32;
}

// For the CCZ header, whose numbers are big-endian, unlike the DDS and PVR fields.
std::uint32_t readBe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t(bytes[offset]) << 24 | std::uint32_t(bytes[offset + 1]) << 16 |
           std::uint32_t(bytes[offset + 2]) << 8 | std::uint32_t(bytes[offset + 3]);
}

std::uint16_t readBe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint16_t(bytes[offset] << 8 | bytes[offset + 1]);
}

// The first character lands in the lowest byte, so the value equals what readLe32 returns for the
// same four bytes in file order. Going through uint8_t keeps a negative char from spreading its
// sign into the upper bits.
constexpr std::uint32_t fourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}

// Inflates a whole zlib (windowBits 15) or gzip (windowBits 31) stream. Stops at the end of the
// first stream; fails on truncated or corrupt data and when the output would pass maxOut.
bool inflateStream(std::span<const std::uint8_t> input, int windowBits, std::size_t maxOut,
                   std::vector<std::uint8_t>& out, std::string& error) {
    // Zeroed, so the allocator hooks are null and zlib uses its own.
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        error = "cannot start inflating";
        return false;
    }
    out.clear();
    std::size_t produced = 0;
    stream.next_in = const_cast<Bytef*>(input.data());
    int status = Z_OK;
    std::size_t consumed = 0;
    while (status != Z_STREAM_END) {
        // The buffer grows only once it is full: 64 KiB, then 128 KiB and so on, capped at maxOut.
        // Being full at maxOut without having met the stream's end is an error.
        if (produced == out.size()) {
            if (out.size() >= maxOut) {
                error = "inflated data too large";
                // Frees zlib's internal state; each return after a successful inflateInit2 has to
                // call it first.
                inflateEnd(&stream);
                return false;
            }
            out.resize(std::min(maxOut, std::max<std::size_t>(64 * 1024, out.size() * 2)));
        }
        // zlib counts in 32-bit units; feed and drain in bounded slices.
        const std::size_t inSlice = std::min<std::size_t>(input.size() - consumed, 1u << 30);
        const std::size_t outSlice = std::min<std::size_t>(out.size() - produced, 1u << 30);
        stream.next_in = const_cast<Bytef*>(input.data() + consumed);
        stream.avail_in = static_cast<uInt>(inSlice);
        // Set again in every round, because resize may have moved the buffer.
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(outSlice);
        status = inflate(&stream, Z_NO_FLUSH);
        // zlib lowers the avail counts by what it used: a slice of 100 with 30 left means 70 bytes
        // consumed.
        consumed += inSlice - stream.avail_in;
        produced += outSlice - stream.avail_out;
        if (status == Z_STREAM_END) break;
        // Z_BUF_ERROR means that no progress was possible. With output room left, input is what is
        // missing; with none left, the next round just enlarges the buffer.
        if (status == Z_BUF_ERROR && stream.avail_out != 0) {
            error = "compressed data is truncated";
            inflateEnd(&stream);
            return false;
        }
        // Covers corrupt data and also a stream that asks for a preset dictionary. zlib does not
        // set msg for every failure, hence the null test.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            error = std::string("compressed data is corrupt") + (stream.msg ? std::string(": ") + stream.msg : "");
            inflateEnd(&stream);
            return false;
        }
        // All input is used and zlib stopped with room to spare, so it holds no pending output and
        // the end of the stream can no longer come.
        if (consumed == input.size() && stream.avail_out != 0) {
            error = "compressed data is truncated";
            inflateEnd(&stream);
            return false;
        }
    }
    inflateEnd(&stream);
    // Drops the unused tail of the last growth step, so that out.size() is the true length;
    // decodePvrCcz compares it with the declared one.
    out.resize(produced);
    return true;
}

// Counts the levels of a full mip chain by halving the longer edge down to 1: 256x64 gives 9, and
// 5x3 gives 3 (5, 2, 1).
int maxLevels(int width, int height) {
    int edge = std::max(width, height);
    int levels = 1;
    while (edge > 1) {
        edge >>= 1;
        ++levels;
    }
    return levels;
}

// Cuts `count` mip levels out of `data` into the image; fails when the data is too short.
bool takeLevels(std::span<const std::uint8_t> data, int count, CompressedImage& image, std::string& error) {
    // Expects format, width and height to be set in image. The decoders cap count at maxLevels,
    // which also keeps the shifts below within the width of an int.
    std::size_t offset = 0;
    for (int level = 0; level < count; ++level) {
        // An edge stays at 1 once it has shrunk that far: 8x2 at level 2 is 2x1, not 2x0.
        const int w = std::max(1, image.width >> level);
        const int h = std::max(1, image.height >> level);
        const std::size_t size = compressedLevelSize(image.format, w, h);
        // offset never exceeds data.size(), so this subtraction cannot wrap, while offset + size
        // might for a huge size.
        if (size > data.size() - offset) {
            error = "image data is shorter than level " + std::to_string(level) + " needs";
            return false;
        }
        // Copies the bytes, so the image outlives the input; the gzip and CCZ decoders depend on
        // this, as their inflated buffer is gone when they return.
        image.levels.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                  data.begin() + static_cast<std::ptrdiff_t>(offset + size));
        offset += size;
    }
    return true;
}

// Works on the unsigned header values and must run before they are cast to int, where a huge edge
// could turn negative.
bool checkEdges(std::uint32_t width, std::uint32_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = "image has no pixels";
        return false;
    }
    if (width > std::uint32_t(kMaxCompressedImageEdge) || height > std::uint32_t(kMaxCompressedImageEdge)) {
        error = "image is larger than " + std::to_string(kMaxCompressedImageEdge) + " pixels";
        return false;
    }
    return true;
}

// The length test comes first because a shorter text would make the subtraction wrap and substr
// throw. The comparison is case-sensitive.
bool endsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// 5-6-5 colour to 8-bit channels, replicating the high bits into the low ones.
void expand565(std::uint16_t c, std::uint8_t rgb[3]) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132; a shift alone would leave full
    // intensity at 248.
    rgb[0] = std::uint8_t(r << 3 | r >> 2);
    rgb[1] = std::uint8_t(g << 2 | g >> 4);
    rgb[2] = std::uint8_t(b << 3 | b >> 2);
}

// Fills 16 RGBA pixels (row-major within the block) from an 8-byte colour block.
void decodeColorBlock(const std::uint8_t* block, bool allowThreeColorMode, std::uint8_t pixels[16][4]) {
    // A block is two little-endian 5-6-5 endpoint colours followed by sixteen 2-bit palette
    // indices.
    const std::uint16_t c0 = std::uint16_t(block[0] | block[1] << 8);
    const std::uint16_t c1 = std::uint16_t(block[2] | block[3] << 8);
    std::uint8_t palette[4][4];
    expand565(c0, palette[0]);
    expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // The order of the endpoints selects the mode: c0 > c1 means four opaque colours, otherwise
    // DXT1 has three colours and a transparent entry. DXT3 and DXT5 carry alpha separately and use
    // four colours whatever the order.
    if (c0 > c1 || !allowThreeColorMode) {
        for (int i = 0; i < 3; ++i) {
            // The two extra colours lie at one and two thirds: endpoints 255 and 0 give 170 and
            // 85.
            palette[2][i] = std::uint8_t((2 * palette[0][i] + palette[1][i]) / 3);
            palette[3][i] = std::uint8_t((palette[0][i] + 2 * palette[1][i]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int i = 0; i < 3; ++i) palette[2][i] = std::uint8_t((palette[0][i] + palette[1][i]) / 2);
        palette[2][3] = 255;
        // Index 3 is transparent black in this mode.
        palette[3][0] = palette[3][1] = palette[3][2] = palette[3][3] = 0;
    }
    const std::uint32_t indices = std::uint32_t(block[4]) | std::uint32_t(block[5]) << 8 |
                                  std::uint32_t(block[6]) << 16 | std::uint32_t(block[7]) << 24;
    // Pixel 0 uses the lowest two bits: an index byte of E4 (11 10 01 00) gives the first row
    // palette entries 0, 1, 2, 3. All four channels are written, so the alpha decoders have to run
    // afterwards.
    for (int p = 0; p < 16; ++p) std::memcpy(pixels[p], palette[(indices >> (2 * p)) & 3], 4);
}

// Replaces the alpha of 16 pixels with stored 4-bit values, two to a byte with the low half first:
// a byte of F0 gives pixel 0 alpha 0 and pixel 1 alpha 255. Colour is left alone.
void decodeExplicitAlpha(const std::uint8_t* block, std::uint8_t pixels[16][4]) {
    for (int p = 0; p < 16; ++p) {
        const int nibble = (block[p / 2] >> (4 * (p % 2))) & 15;
        // Multiplying by 17 repeats the nibble in both halves, so 15 becomes 255 and 8 becomes
        // 136.
        pixels[p][3] = std::uint8_t(nibble * 17);
    }
}

// Builds a table of eight alphas from two endpoint bytes and replaces each pixel's alpha through a
// 3-bit index.
void decodeInterpolatedAlpha(const std::uint8_t* block, std::uint8_t pixels[16][4]) {
    int alpha[8];
    alpha[0] = block[0];
    alpha[1] = block[1];
    // As with colours, endpoint order selects the mode. Descending endpoints get six steps between
    // them: 255 and 0 give (6 * 255) / 7 = 218 first. Otherwise there are four steps, 0 and 100
    // giving 20 first, and the last two entries are fixed at 0 and 255.
    if (alpha[0] > alpha[1]) {
        for (int i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The 48 index bits are gathered into one integer because an index can straddle bytes: pixel 2
    // uses bits 6 to 8.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int p = 0; p < 16; ++p) pixels[p][3] = std::uint8_t(alpha[(bits >> (3 * p)) & 7]);
}

}  // namespace

// The formats that decompressDxt accepts.
bool isDxtFormat(CompressedFormat format) {
    return format == CompressedFormat::DXT1 || format == CompressedFormat::DXT3 || format == CompressedFormat::DXT5;
}

// These are only sized and sliced here; decompressDxt returns nothing for them.
bool isPvrtcFormat(CompressedFormat format) {
    return format == CompressedFormat::PVRTC2_RGB || format == CompressedFormat::PVRTC2_RGBA ||
           format == CompressedFormat::PVRTC4_RGB || format == CompressedFormat::PVRTC4_RGBA;
}

const char* compressedFormatName(CompressedFormat format) {
    switch (format) {
        case CompressedFormat::DXT1:
            return "DXT1";
        case CompressedFormat::DXT3:
            return "DXT3";
        case CompressedFormat::DXT5:
            return "DXT5";
        case CompressedFormat::RGBA8888:
            return "RGBA8888";
        case CompressedFormat::RGB565:
            return "RGB565";
        case CompressedFormat::PVRTC2_RGB:
            return "PVRTC 2bpp RGB";
        case CompressedFormat::PVRTC2_RGBA:
            return "PVRTC 2bpp RGBA";
        case CompressedFormat::PVRTC4_RGB:
            return "PVRTC 4bpp RGB";
        case CompressedFormat::PVRTC4_RGBA:
            return "PVRTC 4bpp RGBA";
    }
    return "unknown";
}

// Bytes of one mip level, 0 for an empty one. takeLevels uses it to find level boundaries and
// decompressDxt to check its input, so both must agree with the file layout.
std::size_t compressedLevelSize(CompressedFormat format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const std::size_t w = std::size_t(width), h = std::size_t(height);
    // Partial blocks count as whole ones: 5x3 pixels need 2x1 blocks, which is 16 bytes in DXT1
    // and 32 in DXT3 or DXT5.
    const std::size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format) {
        case CompressedFormat::DXT1:
            return blocks * 8;
        case CompressedFormat::DXT3:
        case CompressedFormat::DXT5:
            return blocks * 16;
        case CompressedFormat::RGBA8888:
            return w * h * 4;
        case CompressedFormat::RGB565:
            return w * h * 2;
        case CompressedFormat::PVRTC2_RGB:
        case CompressedFormat::PVRTC2_RGBA:
            // PVRTC has a smallest stored size, 16x8 pixels at 2 bits and 8x8 at 4 bits, so even a
            // 1x1 level takes 32 bytes in either.
            return std::max<std::size_t>(w, 16) * std::max<std::size_t>(h, 8) / 4;
        case CompressedFormat::PVRTC4_RGB:
        case CompressedFormat::PVRTC4_RGBA:
            return std::max<std::size_t>(w, 8) * std::max<std::size_t>(h, 8) / 2;
    }
    return 0;
}

CompressedImageResult decodeDds(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kHeaderEnd = 128;  // "DDS " + 124-byte header
    // Has to come before the field reads below, which do not check bounds themselves.
    if (bytes.size() < kHeaderEnd) return failure("DDS file is shorter than its header");
    if (readLe32(bytes, 0) != fourCC('D', 'D', 'S', ' ')) return failure("not a DDS file (bad magic)");
    if (readLe32(bytes, 4) != 124) return failure("DDS header has a wrong size");
    if (readLe32(bytes, 76) != 32) return failure("DDS pixel format has a wrong size");
    const std::uint32_t flags = readLe32(bytes, 8);
    const std::uint32_t height = readLe32(bytes, 12);
    const std::uint32_t width = readLe32(bytes, 16);
    const std::uint32_t mipCount = readLe32(bytes, 28);
    const std::uint32_t formatFlags = readLe32(bytes, 80);
    const std::uint32_t code = readLe32(bytes, 84);

    constexpr std::uint32_t kMipMapCountFlag = 0x20000, kFourCCFlag = 0x4, kAlphaPremultFlag = 0x8000;
    if (!(formatFlags & kFourCCFlag)) return failure("DDS file holds no compressed (FourCC) data");
    CompressedImage image;
    image.premultiplied = (formatFlags & kAlphaPremultFlag) != 0;
    if (code == fourCC('D', 'X', 'T', '1')) {
        image.format = CompressedFormat::DXT1;
    } else if (code == fourCC('D', 'X', 'T', '3') || code == fourCC('D', 'X', 'T', '2')) {
        image.format = CompressedFormat::DXT3;
        // DXT2 has the same block layout as DXT3 and DXT4 the same as DXT5; the difference is that
        // their colours are already multiplied by alpha, so the code itself sets the flag.
        image.premultiplied = image.premultiplied || code == fourCC('D', 'X', 'T', '2');
    } else if (code == fourCC('D', 'X', 'T', '5') || code == fourCC('D', 'X', 'T', '4')) {
        image.format = CompressedFormat::DXT5;
        image.premultiplied = image.premultiplied || code == fourCC('D', 'X', 'T', '4');
    } else {
        return failure("DDS FourCC is not DXT1, DXT3 or DXT5");
    }
    std::string error;
    // Both the casts to int and the maxLevels call below need edges that passed this check.
    if (!checkEdges(width, height, error)) return failure("DDS " + error);
    image.width = int(width);
    image.height = int(height);
    int levels = 1;
    // The count is believed only when its flag is set; without the flag, or with a count of 0,
    // there is just the base level.
    if ((flags & kMipMapCountFlag) && mipCount > 0) {
        // Compared while still unsigned, so a huge count is refused before the cast. A 256x256
        // image may have at most 9 levels.
        if (mipCount > std::uint32_t(maxLevels(image.width, image.height)))
            return failure("DDS declares more mip levels than its size allows");
        levels = int(mipCount);
    }
    // Levels follow the header directly, largest first; bytes after the last one are ignored.
    if (!takeLevels(bytes.subspan(kHeaderEnd), levels, image, error)) return failure("DDS " + error);
    CompressedImageResult result;
    result.image = std::move(image);
    return result;
}

CompressedImageResult decodePvr(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kHeaderSize = 52;
    if (bytes.size() < kHeaderSize) return failure("PVR file is shorter than its header");
    const std::uint32_t version = readLe32(bytes, 0);
    // The same four magic bytes read in reverse order, told apart to give a clearer message.
    if (version == 0x50565203) return failure("PVR file has the other byte order");
    if (version != 0x03525650) return failure("not a PVR version 3 file (bad magic)");
    const std::uint32_t flags = readLe32(bytes, 4);
    const std::uint64_t pixelFormat = readLe64(bytes, 8);
    const std::uint32_t height = readLe32(bytes, 24);
    const std::uint32_t width = readLe32(bytes, 28);
    const std::uint32_t depth = readLe32(bytes, 32);
    const std::uint32_t surfaces = readLe32(bytes, 36);
    const std::uint32_t faces = readLe32(bytes, 40);
    const std::uint32_t mipCount = readLe32(bytes, 44);
    const std::uint32_t metadataSize = readLe32(bytes, 48);

    CompressedImage image;
    image.premultiplied = (flags & 0x02) != 0;
    // A zero upper half means that the lower half is a format number. Otherwise the lower four
    // bytes name the channels and the upper four give the bits of each.
    if ((pixelFormat >> 32) == 0) {
        switch (pixelFormat) {
            case 0:
                image.format = CompressedFormat::PVRTC2_RGB;
                break;
            case 1:
                image.format = CompressedFormat::PVRTC2_RGBA;
                break;
            case 2:
                image.format = CompressedFormat::PVRTC4_RGB;
                break;
            case 3:
                image.format = CompressedFormat::PVRTC4_RGBA;
                break;
            case 7:
                image.format = CompressedFormat::DXT1;
                break;
            case 8:
                image.format = CompressedFormat::DXT3;
                // Formats 8 and 10 are DXT2 and DXT4: stored like 9 and 11, but premultiplied even
                // when the header flag is not set.
                image.premultiplied = true;
                break;
            case 9:
                image.format = CompressedFormat::DXT3;
                break;
            case 10:
                image.format = CompressedFormat::DXT5;
                image.premultiplied = true;
                break;
            case 11:
                image.format = CompressedFormat::DXT5;
                break;
            default:
                return failure("PVR pixel format " + std::to_string(pixelFormat) + " is not supported");
        }
    } else {
        const std::uint32_t channels = std::uint32_t(pixelFormat);
        const std::uint32_t rates = std::uint32_t(pixelFormat >> 32);
        if (channels == fourCC('r', 'g', 'b', 'a') && rates == 0x08080808) {
            image.format = CompressedFormat::RGBA8888;
        } else if (channels == fourCC('r', 'g', 'b', '\0') && rates == 0x00050605) {
            // The rates value reads from its lowest byte up: 5 bits of red, 6 of green, 5 of blue
            // and no fourth channel.
            image.format = CompressedFormat::RGB565;
        } else {
            return failure("PVR channel layout is neither RGBA8888 nor RGB565");
        }
    }
    std::string error;
    if (!checkEdges(width, height, error)) return failure("PVR " + error);
    // takeLevels expects one image per level; further slices, surfaces or faces would lie between
    // the levels and shift every offset.
    if (depth != 1 || surfaces != 1 || faces != 1)
        return failure("PVR file is not a single flat texture (depth, surfaces or faces differ from 1)");
    image.width = int(width);
    image.height = int(height);
    // A count of 0 is taken as the base level alone. The cap at 64 only keeps the cast to int in
    // range; the real limit is tested next.
    const int levels = mipCount == 0 ? 1 : int(std::min<std::uint32_t>(mipCount, 64));
    if (mipCount > std::uint32_t(maxLevels(image.width, image.height)))
        return failure("PVR declares more mip levels than its size allows");
    // The file is known to be at least a header long, so the subtraction cannot wrap, whereas
    // adding a huge metadata size to the header size could on a 32-bit size_t.
    if (metadataSize > bytes.size() - kHeaderSize) return failure("PVR metadata runs past the end of the file");
    // Metadata is skipped unread; the levels start right after it.
    if (!takeLevels(bytes.subspan(kHeaderSize + metadataSize), levels, image, error)) return failure("PVR " + error);
    CompressedImageResult result;
    result.image = std::move(image);
    return result;
}

CompressedImageResult decodeDdsGz(std::span<const std::uint8_t> fileBytes) {
    // 18 bytes are the smallest gzip frame, a 10-byte header and an 8-byte trailer. The size test
    // comes first so that the two magic bytes can be read.
    if (fileBytes.size() < 18 || fileBytes[0] != 0x1f || fileBytes[1] != 0x8b) return failure("not a gzip file");
    std::vector<std::uint8_t> dds;
    std::string error;
    // Adding 16 to the window bits makes zlib expect a gzip wrapper instead of its own.
    if (!inflateStream(fileBytes, 16 + MAX_WBITS, kMaxInflatedBytes, dds, error)) return failure("gzip: " + error);
    return decodeDds(dds);
}

CompressedImageResult decodePvrCcz(std::span<const std::uint8_t> fileBytes) {
    constexpr std::size_t kCczHeaderSize = 16;
    if (fileBytes.size() < kCczHeaderSize) return failure("CCZ file is shorter than its header");
    if (std::memcmp(fileBytes.data(), "CCZp", 4) == 0) return failure("encrypted CCZ files are not supported");
    if (std::memcmp(fileBytes.data(), "CCZ!", 4) != 0) return failure("not a CCZ file (bad magic)");
    const std::uint16_t compression = readBe16(fileBytes, 4);
    const std::uint16_t version = readBe16(fileBytes, 6);
    const std::uint32_t length = readBe32(fileBytes, 12);
    if (compression != 0) return failure("CCZ compression type " + std::to_string(compression) + " is not zlib");
    if (version > 2) return failure("CCZ version " + std::to_string(version) + " is not supported");
    // The declared length becomes the output limit below, so it must itself stay within the
    // general cap.
    if (length == 0 || length > kMaxInflatedBytes) return failure("CCZ declares an impossible length");
    std::vector<std::uint8_t> pvr;
    std::string error;
    // Output beyond the declared length fails inside inflateStream as too large; output short of
    // it is caught by the comparison that follows.
    if (!inflateStream(fileBytes.subspan(kCczHeaderSize), MAX_WBITS, length, pvr, error))
        return failure("CCZ: " + error);
    if (pvr.size() != length) return failure("CCZ data is shorter than its declared length");
    return decodePvr(pvr);
}

CompressedImageResult decodeCompressedImage(std::string_view fileName, std::span<const std::uint8_t> fileBytes) {
    // Only the name selects the decoder; each one then checks the magic bytes, so a misnamed file
    // fails there.
    if (endsWith(fileName, ".dds.gz")) return decodeDdsGz(fileBytes);
    if (endsWith(fileName, ".pvr.ccz")) return decodePvrCcz(fileBytes);
    if (endsWith(fileName, ".dds")) return decodeDds(fileBytes);
    if (endsWith(fileName, ".pvr")) return decodePvr(fileBytes);
    return failure("unknown compressed texture type: " + std::string(fileName));
}

// Expands a single level to tightly packed RGBA rows. An empty vector is the only sign of failure:
// not a DXT format, an edge out of range, or too few block bytes.
std::vector<std::uint8_t> decompressDxt(CompressedFormat format, int width, int height,
                                        std::span<const std::uint8_t> blocks) {
    if (!isDxtFormat(format) || width <= 0 || height <= 0 || width > kMaxCompressedImageEdge ||
        height > kMaxCompressedImageEdge)
        return {};
    if (blocks.size() < compressedLevelSize(format, width, height)) return {};
    const std::size_t blockBytes = format == CompressedFormat::DXT1 ? 8 : 16;
    const int blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    const std::uint8_t* block = blocks.data();
    for (int by = 0; by < blocksHigh; ++by) {
        // Blocks are stored row by row from the top left, so the pointer simply advances with the
        // inner loop.
        for (int bx = 0; bx < blocksWide; ++bx, block += blockBytes) {
            std::uint8_t pixels[16][4];
            if (format == CompressedFormat::DXT1) {
                decodeColorBlock(block, true, pixels);
            } else {
                // In DXT3 and DXT5 the 8 alpha bytes precede the 8 colour bytes. Colour is decoded
                // first because it also writes alpha 255, which the alpha decoder then replaces.
                decodeColorBlock(block + 8, false, pixels);
                if (format == CompressedFormat::DXT3)
                    decodeExplicitAlpha(block, pixels);
                else
                    decodeInterpolatedAlpha(block, pixels);
            }
            for (int p = 0; p < 16; ++p) {
                const int x = bx * 4 + p % 4, y = by * 4 + p / 4;
                // Blocks at the right and bottom may reach past the image. At width 5 the second
                // block supplies only column 4, and its other three columns are dropped; without
                // the test they would spill into the next row or past the buffer.
                if (x < width && y < height)
                    std::memcpy(&rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4], pixels[p], 4);
            }
        }
    }
    return rgba;
}

}  // namespace engine
