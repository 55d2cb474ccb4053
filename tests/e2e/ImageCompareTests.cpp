// The screenshot comparison on a real reference: a changed digit is a few dozen pixels, well inside
// the frame's tolerance, and only a strict region over the text sees it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ImageCompare.h"
#include "engine/render/Image.h"

namespace {

using imagecompare::Region;

const std::string kGolden = std::string(INKSTRIDE_E2E_DIR) + "/golden/";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `image` with a block of 7 x 12 pixels (about one digit of the result's time) at (x, y) inverted.
std::vector<uint8_t> withBlock(const engine::Image& image, int x, int y) {
    std::vector<uint8_t> pixels = image.getPixels();
    for (int j = y; j < y + 12; ++j)
        for (int i = x; i < x + 7; ++i)
            for (int c = 0; c < 3; ++c) {
                uint8_t& v = pixels[static_cast<size_t>((j * image.getWidth() + i) * 4 + c)];
                v = static_cast<uint8_t>(255 - v);
            }
    return pixels;
}

TEST(ImageCompare, AChangedDigitPassesTheFrameToleranceButNotTheStrictRegionOverTheText) {
    engine::Image golden;
    ASSERT_TRUE(golden.initWithFile(kGolden + "gameplay_driven_result.png")) << golden.getError();
    std::string error;
    const auto regions = imagecompare::parseRegions(readText(kGolden + "gameplay_driven_result.regions"), error);
    ASSERT_TRUE(regions) << error;
    ASSERT_EQ(regions->size(), 3u);
    const Region& time = (*regions)[1];
    ASSERT_EQ(time.name, "time and stars");
    const int w = golden.getWidth(), h = golden.getHeight();
    constexpr double kFrameTolerance = 0.01;

    // The reference matches itself, strict regions and all.
    EXPECT_TRUE(imagecompare::passes(imagecompare::compare(golden.getPixels(), golden.getPixels(), w, h, 24, *regions),
                                     kFrameTolerance));

    // A digit of the time changed.
    const std::vector<uint8_t> changed = withBlock(golden, time.x + 40, time.y + 12);
    const imagecompare::Result loose = imagecompare::compare(golden.getPixels(), changed, w, h, 24, {});
    EXPECT_GT(loose.differing, 0u);
    EXPECT_TRUE(imagecompare::passes(loose, kFrameTolerance)) << "the frame tolerance alone lets it through";
    const imagecompare::Result strict = imagecompare::compare(golden.getPixels(), changed, w, h, 24, *regions);
    EXPECT_FALSE(imagecompare::passes(strict, kFrameTolerance));
    EXPECT_EQ(strict.differingInRegion[0], 0u);
    EXPECT_GT(strict.differingInRegion[1], 0u);
    EXPECT_EQ(strict.differingInRegion[2], 0u);

    // The same change away from every text is left to the frame's tolerance.
    const std::vector<uint8_t> elsewhere = withBlock(golden, 20, 300);
    EXPECT_TRUE(imagecompare::passes(imagecompare::compare(golden.getPixels(), elsewhere, w, h, 24, *regions),
                                     kFrameTolerance));
}

TEST(ImageCompare, RegionsFilesAreReadStrictly) {
    struct Case {
        const char* text;
        size_t regions;  // read, or 0 with an error when `error` is set
        const char* error;
    };
    const Case cases[] = {
        {"", 0, nullptr},
        {"# only a comment\n\n", 0, nullptr},
        {"1 2 3 4 time\n5 6 7 8\n", 2, nullptr},
        {"1 2 3 4 time # and a comment\r\n", 1, nullptr},
        {"1 2 3\n", 0, "line 1: not \"X Y WIDTH HEIGHT NAME\""},
        {"1 2 3 4\nx 2 3 4\n", 0, "line 2: not \"X Y WIDTH HEIGHT NAME\""},
        {"1 2 0 4\n", 0, "line 1: not \"X Y WIDTH HEIGHT NAME\""},
        {"-1 2 3 4\n", 0, "line 1: not \"X Y WIDTH HEIGHT NAME\""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto regions = imagecompare::parseRegions(c.text, error);
        if (c.error) {
            EXPECT_FALSE(regions) << c.text;
            EXPECT_EQ(error, c.error) << c.text;
        } else {
            ASSERT_TRUE(regions) << c.text << error;
            EXPECT_EQ(regions->size(), c.regions) << c.text;
        }
    }
    std::string error;
    const auto regions = imagecompare::parseRegions("10 20 30 40 time and stars\n", error);
    ASSERT_TRUE(regions);
    EXPECT_EQ((*regions)[0].x, 10);
    EXPECT_EQ((*regions)[0].y, 20);
    EXPECT_EQ((*regions)[0].width, 30);
    EXPECT_EQ((*regions)[0].height, 40);
    EXPECT_EQ((*regions)[0].name, "time and stars");
}

}  // namespace
