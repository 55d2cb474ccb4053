/*
 * Builds small compressed texture files in memory and checks how the engine reads them. The
 * helpers at the top write DDS and PVR files from a layout whose defaults are valid, and wrap them
 * as gzip or CCZ. A test changes one property of the layout, or damages the finished bytes, and
 * looks at the decoded image or the error. The last tests unpack DXT blocks to RGBA pixels, first
 * with blocks written by hand and then with blocks from the stb encoder.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/CompressedImage.h"

using engine::CompressedFormat;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Overwrites four bytes in place, lowest first. The buffer must already reach to offset + 4.
void putLe32(Bytes& out, std::size_t offset, std::uint32_t value) {
    for (size_t i = 0; i < 4; ++i) out[offset + i] = std::uint8_t(value >> (8 * i));
}

void appendLe32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Highest byte first: the CCZ header is big-endian, whereas DDS and PVR fields are little-endian.
void appendBe32(Bytes& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Steps of 7 modulo 256 repeat only after 256 bytes, so data read from a slightly wrong offset
// does not match.
Bytes filler(std::size_t size, std::uint8_t seed) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = std::uint8_t(seed + i * 7);
    return data;
}

// The defaults describe a valid file. A DXT5 block covers 4 × 4 pixels in 16 bytes: 8 × 4 pixels
// take two blocks, and each smaller level still takes a whole one, 64 bytes in all.
struct DdsLayout {
    std::uint32_t width = 8, height = 4, mipCount = 3;
    const char* fourCC = "DXT5";
    bool premultipliedFlag = false;
    std::size_t dataBytes = 32 + 16 + 16;  // 8x4, 4x2 and 2x1 levels of DXT5
};

Bytes makeDds(const DdsLayout& layout) {
    // 4 bytes of magic and 124 of header. Fields that are not set below stay zero.
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    putLe32(out, 4, 124);
    putLe32(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
    // Height comes before width in this header; swapped, the 8 × 4 image would be read as 4 × 8.
    putLe32(out, 12, layout.height);
    putLe32(out, 16, layout.width);
    putLe32(out, 28, layout.mipCount);
    putLe32(out, 76, 32);
    putLe32(out, 80, 0x4 | (layout.premultipliedFlag ? 0x8000 : 0));
    std::memcpy(out.data() + 84, layout.fourCC, 4);
    // The data size is taken from the layout and not worked out from the dimensions, so a test can
    // make a file that is too short.
    Bytes data = filler(layout.dataBytes, 3);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The default is a 4 × 2 image of 4 bytes per pixel with one further level of 2 × 1: 32 + 8 = 40
// bytes.
struct PvrLayout {
    std::uint64_t pixelFormat = 0x0808080861626772ull;  // 'r','g','b','a' / 8,8,8,8
    std::uint32_t flags = 0x02, width = 4, height = 2, depth = 1, surfaces = 1, faces = 1, mipCount = 2;
    std::uint32_t metadataSize = 8;
    std::size_t dataBytes = 4 * 2 * 4 + 2 * 1 * 4;
};

// The header is 13 fields of 4 bytes, 52 in all, followed by the metadata and then the pixels.
Bytes makePvr(const PvrLayout& layout) {
    Bytes out;
    // Written lowest byte first, this puts the bytes P, V, R and 3 at the start of the file.
    appendLe32(out, 0x03525650);
    appendLe32(out, layout.flags);
    // The 64-bit format goes out as two halves, low half first: the channel letters or a format
    // number, then the bits per channel.
    appendLe32(out, std::uint32_t(layout.pixelFormat));
    appendLe32(out, std::uint32_t(layout.pixelFormat >> 32));
    appendLe32(out, 0);
    appendLe32(out, 0);
    appendLe32(out, layout.height);
    appendLe32(out, layout.width);
    appendLe32(out, layout.depth);
    appendLe32(out, layout.surfaces);
    appendLe32(out, layout.faces);
    appendLe32(out, layout.mipCount);
    appendLe32(out, layout.metadataSize);
    // At most 64 bytes are really written, so a test can declare a metadata size of almost 4 GB
    // without allocating it. 0xEE differs from the first pixel byte, 11.
    out.resize(out.size() + std::min<std::size_t>(layout.metadataSize, 64), 0xEE);
    Bytes data = filler(layout.dataBytes, 11);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The window bits choose the wrapper as well: MAX_WBITS gives a zlib stream, and 16 more gives a
// gzip one.
Bytes deflateBytes(const Bytes& input, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound() is the worst case for a single call, so one deflate() with Z_FINISH can reach
    // the end of the stream.
    Bytes out(deflateBound(&stream, uLong(input.size())) + 32);
    // zlib declares its input pointer without const but does not write through it.
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = uInt(input.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer to the bytes really produced. The total is read before deflateEnd() gives up
    // the stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes gzip(const Bytes& input) { return deflateBytes(input, 16 + MAX_WBITS); }

// A header of 16 bytes and then a zlib stream: 4 of magic, 2 of type, 2 fixed, 4 zero and 4 for
// the unpacked length. The length is a parameter so that a test can declare a wrong one.
Bytes ccz(const Bytes& pvr, std::uint32_t declaredLength, std::uint16_t type = 0, const char* magic = "CCZ!") {
    Bytes out(magic, magic + 4);
    out.push_back(std::uint8_t(type >> 8));
    out.push_back(std::uint8_t(type));
    out.push_back(0);
    out.push_back(2);
    appendBe32(out, 0);
    appendBe32(out, declaredLength);
    Bytes packed = deflateBytes(pvr, MAX_WBITS);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

}  // namespace

TEST(CompressedImage, DdsWithMipLevels) {
    DdsLayout layout;
    const Bytes file = makeDds(layout);
    auto result = engine::decodeDds(file);
    ASSERT_TRUE(result) << result.error;
    const auto& image = *result.image;
    EXPECT_EQ(image.format, CompressedFormat::DXT5);
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 4);
    EXPECT_FALSE(image.premultiplied);
    ASSERT_EQ(image.levels.size(), 3u);
    EXPECT_EQ(image.levels[0].size(), 32u);
    EXPECT_EQ(image.levels[1].size(), 16u);
    EXPECT_EQ(image.levels[2].size(), 16u);
    // The second level starts right after the header's 128 bytes and the first level's 32.
    EXPECT_TRUE(std::equal(image.levels[1].begin(), image.levels[1].end(), file.begin() + 128 + 32));
}

TEST(CompressedImage, DdsFourCCsAndPremultipliedAlpha) {
    struct Case {
        const char* fourCC;
        bool flag;
        CompressedFormat format;
        bool premultiplied;
        std::size_t level0;
    };
    // DXT2 and DXT4 store the same blocks as DXT3 and DXT5 but with premultiplied alpha, so they
    // need no flag. The 8 × 4 image is two blocks: 16 bytes at 8 per DXT1 block, 32 at 16 per
    // block for the others.
    const Case cases[] = {
        {"DXT1", false, CompressedFormat::DXT1, false, 16}, {"DXT3", false, CompressedFormat::DXT3, false, 32},
        {"DXT5", true, CompressedFormat::DXT5, true, 32},   {"DXT2", false, CompressedFormat::DXT3, true, 32},
        {"DXT4", false, CompressedFormat::DXT5, true, 32},
    };
    for (const Case& c : cases) {
        DdsLayout layout;
        layout.fourCC = c.fourCC;
        layout.premultipliedFlag = c.flag;
        // With one level the file's data is just level 0, whose size depends on the format.
        layout.mipCount = 1;
        layout.dataBytes = c.level0;
        auto result = engine::decodeDds(makeDds(layout));
        ASSERT_TRUE(result) << c.fourCC << ": " << result.error;
        EXPECT_EQ(result.image->format, c.format) << c.fourCC;
        EXPECT_EQ(result.image->premultiplied, c.premultiplied) << c.fourCC;
        EXPECT_EQ(result.image->levels.at(0).size(), c.level0) << c.fourCC;
    }
}

TEST(CompressedImage, MalformedDdsIsRejected) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each case starts from the valid defaults and changes as little as it can, so that the named
    // fault is the reason for the refusal.
    auto with = [](auto change) {
        DdsLayout layout;
        change(layout);
        return makeDds(layout);
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    Bytes headerCut = makeDds({});
    // Shorter than the 128 bytes that magic and header take.
    headerCut.resize(100);
    cases.push_back({"header cut", headerCut});
    Bytes badMagic = makeDds({});
    badMagic[0] = 'X';
    cases.push_back({"bad magic", badMagic});
    Bytes badSize = makeDds({});
    putLe32(badSize, 4, 100);
    cases.push_back({"header size", badSize});
    Bytes noFourCC = makeDds({});
    // Replaces the pixel format flag 0x4, which makeDds() sets for files with a FourCC.
    putLe32(noFourCC, 80, 0x40);
    cases.push_back({"uncompressed", noFourCC});
    cases.push_back({"unknown FourCC", with([](DdsLayout& s) { s.fourCC = "ATI2"; })});
    cases.push_back({"zero width", with([](DdsLayout& s) { s.width = 0; })});
    cases.push_back({"too wide", with([](DdsLayout& s) { s.width = 16385; })});
    // Read as a signed 32-bit number this height would be -1.
    cases.push_back({"huge height", with([](DdsLayout& s) { s.height = 0xFFFFFFFFu; })});
    // 8 × 4 halves to 4 × 2, 2 × 1 and 1 × 1, so four levels are the most it can have.
    cases.push_back({"too many mips", with([](DdsLayout& s) { s.mipCount = 5; })});
    // One byte less than the three levels need.
    cases.push_back({"data short", with([](DdsLayout& s) { s.dataBytes = 63; })});
    // 4096 × 4096 blocks of 16 bytes are 268,435,456 bytes, while the file holds 64. The needed
    // size has to be compared with the data present.
    cases.push_back({"big image, little data", with([](DdsLayout& s) {
                         s.width = 16384;
                         s.height = 16384;
                         s.mipCount = 1;
                     })});
    for (const Case& c : cases) {
        auto result = engine::decodeDds(c.bytes);
        EXPECT_FALSE(result) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
    }
}

TEST(CompressedImage, GzippedDdsMatchesPlainDds) {
    const Bytes dds = makeDds({});
    auto plain = engine::decodeDds(dds);
    auto zipped = engine::decodeDdsGz(gzip(dds));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(zipped) << zipped.error;
    EXPECT_EQ(zipped.image->levels, plain.image->levels);

    Bytes truncated = gzip(dds);
    // Half a stream never reaches its end, so whatever was unpacked so far must not pass as an
    // image.
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(engine::decodeDdsGz(truncated));
    Bytes corrupt = gzip(dds);
    // Starts behind the 10 bytes of the gzip header, so the file still looks like gzip and the
    // damage lies in the packed data and the checksum.
    for (std::size_t i = 12; i < corrupt.size(); i += 3) corrupt[i] ^= 0x5A;
    EXPECT_FALSE(engine::decodeDdsGz(corrupt));
    EXPECT_FALSE(engine::decodeDdsGz(dds)) << "an uncompressed DDS is not a .dds.gz";
}

TEST(CompressedImage, PvrFormatsAndMetadata) {
    struct Case {
        const char* what;
        std::uint64_t pixelFormat;
        std::uint32_t flags, width, height, mips;
        std::size_t dataBytes;
        CompressedFormat format;
        bool premultiplied;
        std::vector<std::size_t> levelSizes;
    };
    // Level sizes follow from the format: RGBA8888 has 4 × 2 × 4 = 32 bytes, then 2 × 1 × 4 = 8.
    // PVRTC at 4 bits has 16 × 16 / 2 = 128, then 32 for 8 × 8, and 32 again for 4 × 4, which is
    // stored as 8 × 8.
    const Case cases[] = {
        {"rgba8888", 0x0808080861626772ull, 0x02, 4, 2, 2, 40, CompressedFormat::RGBA8888, true, {32, 8}},
        {"rgb565", 0x0005060500626772ull, 0, 4, 2, 1, 16, CompressedFormat::RGB565, false, {16}},
        // PVRTC levels never go below 8x8 (4 bpp) or 16x8 (2 bpp) pixels of data.
        {"pvrtc4 rgba", 3, 0, 16, 16, 3, 128 + 32 + 32, CompressedFormat::PVRTC4_RGBA, false, {128, 32, 32}},
        {"pvrtc2 rgb", 0, 0, 32, 8, 2, 64 + 32, CompressedFormat::PVRTC2_RGB, false, {64, 32}},
        {"dxt5 in pvr", 11, 0, 4, 4, 1, 16, CompressedFormat::DXT5, false, {16}},
    };
    for (const Case& c : cases) {
        PvrLayout layout;
        layout.pixelFormat = c.pixelFormat;
        layout.flags = c.flags;
        layout.width = c.width;
        layout.height = c.height;
        layout.mipCount = c.mips;
        layout.dataBytes = c.dataBytes;
        auto result = engine::decodePvr(makePvr(layout));
        ASSERT_TRUE(result) << c.what << ": " << result.error;
        EXPECT_EQ(result.image->format, c.format) << c.what;
        EXPECT_EQ(result.image->premultiplied, c.premultiplied) << c.what;
        // The number of levels is checked first, because the loop below indexes by the expected
        // sizes.
        ASSERT_EQ(result.image->levels.size(), c.levelSizes.size()) << c.what;
        for (std::size_t i = 0; i < c.levelSizes.size(); ++i)
            EXPECT_EQ(result.image->levels[i].size(), c.levelSizes[i]) << c.what << " level " << i;
    }
    // The first data byte follows the metadata block.
    auto result = engine::decodePvr(makePvr({}));
    ASSERT_TRUE(result);
    // Were the 8 bytes of metadata not skipped, this byte would be 0xEE and not 11.
    EXPECT_EQ(result.image->levels[0][0], filler(1, 11)[0]);
}

TEST(CompressedImage, MalformedPvrIsRejected) {
    auto with = [](auto change) {
        PvrLayout layout;
        change(layout);
        return makePvr(layout);
    };
    // 4 × 2 has three levels at most (4 × 2, 2 × 1, 1 × 1), so 4 are too many, and 39 bytes are
    // one short of the 40 needed. Volumes, arrays and cube maps are refused even though their
    // header is well formed.
    std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"unknown enum format", with([](PvrLayout& s) { s.pixelFormat = 6; })},
        {"unknown channels", with([](PvrLayout& s) { s.pixelFormat = 0x0808080861726762ull; })},
        {"zero height", with([](PvrLayout& s) { s.height = 0; })},
        {"too tall", with([](PvrLayout& s) { s.height = 20000; })},
        {"volume", with([](PvrLayout& s) { s.depth = 2; })},
        {"array", with([](PvrLayout& s) { s.surfaces = 3; })},
        {"cube", with([](PvrLayout& s) { s.faces = 6; })},
        {"too many mips", with([](PvrLayout& s) { s.mipCount = 4; })},
        {"metadata past the end", with([](PvrLayout& s) { s.metadataSize = 0xFFFFFFF0u; })},
        {"data short", with([](PvrLayout& s) { s.dataBytes = 39; })},
    };
    Bytes swapped = makePvr({});
    // Turning the magic round makes the file look as if it had been written with the other byte
    // order.
    std::reverse(swapped.begin(), swapped.begin() + 4);
    cases.emplace_back("other byte order", swapped);
    Bytes cut = makePvr({});
    // One byte short of the 52-byte header.
    cut.resize(51);
    cases.emplace_back("header cut", cut);
    for (const auto& [what, bytes] : cases) {
        auto result = engine::decodePvr(bytes);
        EXPECT_FALSE(result) << what;
        EXPECT_FALSE(result.error.empty()) << what;
    }
}

TEST(CompressedImage, CczWrappedPvr) {
    const Bytes pvr = makePvr({});
    auto result = engine::decodePvrCcz(ccz(pvr, std::uint32_t(pvr.size())));
    ASSERT_TRUE(result) << result.error;
    // The wrapper must change nothing: the levels equal those of the bare file.
    EXPECT_EQ(result.image->levels, engine::decodePvr(pvr).image->levels);

    const std::uint32_t n = std::uint32_t(pvr.size());
    Bytes headerOnly = ccz(pvr, n);
    headerOnly.resize(16);
    // The declared length must match the unpacked size exactly, so one byte more or less is
    // refused. Type 1 and the other magics hold a stream that would unpack, so the header alone
    // has to rule them out.
    const std::pair<const char*, Bytes> bad[] = {
        {"declared longer", ccz(pvr, n + 1)},  {"declared shorter", ccz(pvr, n - 1)},
        {"declared zero", ccz(pvr, 0)},        {"absurd length", ccz(pvr, 0xFFFFFFFFu)},
        {"bzip2 type", ccz(pvr, n, 1)},        {"encrypted", ccz(pvr, n, 0, "CCZp")},
        {"bad magic", ccz(pvr, n, 0, "CCX!")}, {"header only", headerOnly},
    };
    for (const auto& [what, bytes] : bad) EXPECT_FALSE(engine::decodePvrCcz(bytes)) << what;
}

TEST(CompressedImage, DispatchByFileName) {
    const Bytes dds = makeDds({});
    const Bytes pvr = makePvr({});
    EXPECT_TRUE(engine::decodeCompressedImage("UserInterface/ingame.dds.gz", gzip(dds)));
    EXPECT_TRUE(engine::decodeCompressedImage("a.pvr.ccz", ccz(pvr, std::uint32_t(pvr.size()))));
    EXPECT_TRUE(engine::decodeCompressedImage("a.dds", dds));
    EXPECT_TRUE(engine::decodeCompressedImage("a.pvr", pvr));
    // The name decides, not the content: the bytes are a valid DDS file, yet the ending is not one
    // of the four known ones.
    auto unknown = engine::decodeCompressedImage("a.png", dds);
    EXPECT_FALSE(unknown);
    EXPECT_NE(unknown.error.find("a.png"), std::string::npos);
}

TEST(DecompressDxt, SolidAndThreeColourBlocks) {
    // DXT1 block: colour 0 pure red, colour 1 black, c0 > c1 (four-colour mode), all indices 0.
    const Bytes red = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    Bytes rgba = engine::decompressDxt(CompressedFormat::DXT1, 4, 4, red);
    // 4 × 4 pixels of 4 bytes. The size is checked before the indexing, since failed input gives
    // an empty result.
    ASSERT_EQ(rgba.size(), 64u);
    for (size_t p = 0; p < 16; ++p) {
        EXPECT_EQ(rgba[p * 4 + 0], 255);
        EXPECT_EQ(rgba[p * 4 + 1], 0);
        EXPECT_EQ(rgba[p * 4 + 3], 255);
    }
    // c0 <= c1 selects three colours and transparent black for index 3 (pixel 0) and the midpoint (pixel 1).
    const Bytes threeColour = {0x00, 0x00, 0x1F, 0x00, 0x0B, 0, 0, 0};  // c0 black, c1 blue; indices 3, 2
    // Two bits per pixel, lowest first: 0x0B is binary 00001011, so pixel 0 has index 3 and pixel
    // 1 has index 2.
    rgba = engine::decompressDxt(CompressedFormat::DXT1, 4, 4, threeColour);
    ASSERT_EQ(rgba.size(), 64u);
    EXPECT_EQ(rgba[3], 0) << "index 3 is transparent";
    // Blue of pixel 1, half-way between 0 and 255 and rounded down.
    EXPECT_EQ(rgba[4 + 2], 127) << "index 2 is the midpoint";
    EXPECT_EQ(rgba[4 + 3], 255);
}

TEST(DecompressDxt, AlphaBlocks) {
    // DXT5: alpha 255 and 0, eight-value mode; pixel 0 index 0, pixel 1 index 1, pixel 2 index 2.
    Bytes dxt5 = {255, 0, 0b10001000, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    // Three bits per pixel, lowest first: 10001000 gives 0, then 1, then 2, whose top bit is the
    // lowest bit of the next byte.
    Bytes rgba = engine::decompressDxt(CompressedFormat::DXT5, 4, 4, dxt5);
    ASSERT_EQ(rgba.size(), 64u);
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(rgba[4 + 3], 0);
    // Index 2 weighs the two end values 6 to 1: (6 × 255 + 1 × 0) / 7 = 218.
    EXPECT_EQ(rgba[8 + 3], (6 * 255) / 7);
    EXPECT_EQ(rgba[0], 255) << "white colour block";
    // DXT3: explicit 4-bit alpha, pixel 0 = 0xF, pixel 1 = 0x8.
    Bytes dxt3 = {0x8F, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    rgba = engine::decompressDxt(CompressedFormat::DXT3, 4, 4, dxt3);
    ASSERT_EQ(rgba.size(), 64u);
    EXPECT_EQ(rgba[3], 255);
    // Four bits widen to eight by a factor of 17: 15 becomes 255 and 8 becomes 136. The low half
    // of the byte belongs to the first pixel.
    EXPECT_EQ(rgba[4 + 3], 136);
    EXPECT_EQ(rgba[8 + 3], 0);
}

TEST(DecompressDxt, PartialBlocksAndBadInput) {
    // 5 x 3 pixels use 2 x 1 blocks; only the pixels inside the image are written.
    Bytes blocks(2 * 16, 0);
    Bytes rgba = engine::decompressDxt(CompressedFormat::DXT5, 5, 3, blocks);
    EXPECT_EQ(rgba.size(), 5u * 3u * 4u);
    // One byte less than the two blocks of 16 needed. Each refusal here is an empty result, with
    // no error text.
    EXPECT_TRUE(engine::decompressDxt(CompressedFormat::DXT5, 5, 3, Bytes(31, 0)).empty());
    // The size would fit 4 × 4 pixels, but this format has no DXT blocks to unpack.
    EXPECT_TRUE(engine::decompressDxt(CompressedFormat::RGBA8888, 4, 4, Bytes(64, 0)).empty());
    EXPECT_TRUE(engine::decompressDxt(CompressedFormat::DXT1, 0, 4, Bytes(8, 0)).empty());
    EXPECT_TRUE(engine::decompressDxt(CompressedFormat::DXT1, 20000, 4, Bytes(8, 0)).empty());
}

TEST(DecompressDxt, RoundTripThroughEncoder) {
    // A soft gradient survives DXT5 within the format's usual error.
    const int w = 16, h = 8;
    Bytes source(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &source[static_cast<size_t>((y * w + x) * 4)];
            // All four channels differ in range or direction, so swapped channels or rows cannot
            // cancel out in the comparison.
            p[0] = std::uint8_t(x * 8);
            p[1] = std::uint8_t(y * 12);
            p[2] = 128;
            p[3] = std::uint8_t(255 - x * 8);
        }
    Bytes blocks;
    // Blocks are stored row by row from the top left, the order in which the decoder reads them: 4
    // × 2 blocks here.
    for (int by = 0; by < h / 4; ++by)
        for (int bx = 0; bx < w / 4; ++bx) {
            std::uint8_t tile[64], out[16];
            // The encoder wants 16 pixels in a row, so four runs of 4 pixels (16 bytes) are
            // gathered from four image rows.
            for (int row = 0; row < 4; ++row)
                std::memcpy(tile + row * 16, &source[static_cast<size_t>(((by * 4 + row) * w + bx * 4) * 4)], 16);
            // The argument 1 asks for alpha, which makes the block 16 bytes of DXT5 and not 8 of
            // DXT1.
            stb_compress_dxt_block(out, tile, 1, STB_DXT_HIGHQUAL);
            blocks.insert(blocks.end(), out, out + 16);
        }
    Bytes rgba = engine::decompressDxt(CompressedFormat::DXT5, w, h, blocks);
    ASSERT_EQ(rgba.size(), source.size());
    int worst = 0;
    // Converted to int first, since a difference of unsigned bytes must be able to go below zero.
    for (std::size_t i = 0; i < rgba.size(); ++i) worst = std::max(worst, std::abs(int(rgba[i]) - int(source[i])));
    EXPECT_LE(worst, 24) << "a wrong bit order or channel swap gives errors far above this";
}
