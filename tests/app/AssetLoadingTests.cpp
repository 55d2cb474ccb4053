// The texture, sprite-frame and file loaders.

#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestSupport.h"
#include "app/AssetLoading.h"
#include "app/SpriteFrames.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"

namespace {

using apptest::LogCapture;

// Checks how asset paths and sizes are chosen for a GPU and what the loaders return when something
// is absent. The choice tests put made-up capabilities in force through
// GLCapabilities::setOverride and lift them with clearOverride, since that state is shared by the
// whole process. The loading tests run against a headless GL context and compare textures by
// pointer with the entries of the director's texture cache. The recorded message boxes show
// whether a failure was reported, and how often.
TEST(CompressedTexturePath, PicksPvrtcThenS3tcThenPng) {
    struct Case {
        bool pvrtc, s3tc;
        const char* path;
    } cases[] = {{true, true, "UserInterface/ingame.pvr.ccz"},
                 {true, false, "UserInterface/ingame.pvr.ccz"},
                 {false, true, "UserInterface/ingame.dds.gz"},
                 {false, false, "UserInterface/ingame.png"}};
    for (const Case& c : cases) {
        engine::GLCapabilities::setOverride(c.pvrtc, c.s3tc, false, 2048);
        LogCapture log;
        EXPECT_EQ(getCompressedTexturePath("UserInterface/ingame"), c.path);
        EXPECT_EQ(log.count(std::string("Compressed texture path: ") + c.path), 1);
    }
    engine::GLCapabilities::clearOverride();
}

// The software flag outranks both compressed formats. The last row is the control: the same
// texture with S3TC and no software flag still gets its .dds.gz.
TEST(CompressedTexturePath, SoftwareRasteriserTakesTheUncompressedVariantAndSaysSo) {
    struct Case {
        bool pvrtc, s3tc, software;
        const char* path;
    } cases[] = {{true, true, true, "Textures/Tileable/paper.png"},
                 {false, true, true, "Textures/Tileable/paper.png"},
                 {true, false, true, "Textures/Tileable/paper.png"},
                 {false, false, true, "Textures/Tileable/paper.png"},
                 {false, true, false, "Textures/Tileable/paper.dds.gz"}};
    for (const Case& c : cases) {
        engine::GLCapabilities::setOverride(c.pvrtc, c.s3tc, false, 2048, c.software);
        LogCapture log;
        EXPECT_EQ(getCompressedTexturePath("Textures/Tileable/paper"), c.path);
        const bool told = log.contains("software rasteriser");
        // The notice is due only when a compressed format was there to be passed over. With
        // neither format, as in the fourth row, the PNG would be taken anyway and nothing is said.
        EXPECT_EQ(told, c.software && (c.pvrtc || c.s3tc)) << log.all();
        EXPECT_TRUE(log.contains(std::string("Compressed texture path: ") + c.path)) << log.all();
    }
    engine::GLCapabilities::clearOverride();
}

// The word Mesa alone does not decide: "Mesa OffScreen swrast" is software, "Mesa Intel(R) UHD
// Graphics 620" is not. An empty name counts as hardware.
TEST(CompressedTexturePath, SoftwareRasterisersAreKnownByTheirRendererString) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                 {"softpipe", true},
                 {"Mesa OffScreen swrast", true},
                 {"Software Rasterizer", true},
                 {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                 {"Adreno (TM) 640", false},
                 {"Mali-G78", false},
                 {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine::GLCapabilities::isSoftwareRendererName(c.renderer), c.software) << c.renderer;
    }
}

// A frame 1080 or more high asks for 2048, a lower one for 1024, and the GPU's limit caps the
// result: 1080 with a limit of 4096 gives 2048, 1079 gives 1024, and 720 with a limit of 512 gives
// 512.
TEST(RttTextureResolution, FrameHeightAndGpuLimitDecide) {
    struct Case {
        float frameHeight;
        int maxTexture, expected;
    } cases[] = {{1080, 1024, 1024}, {1080, 4096, 2048}, {1079, 4096, 1024},
                 {720, 8192, 1024},  {1440, 2048, 2048}, {720, 512, 512}};
    for (const Case& c : cases) {
        EXPECT_EQ(rttTextureResolutionFor(c.frameHeight, c.maxTexture), c.expected)
            << c.frameHeight << " px high, GPU max " << c.maxTexture;
    }
    ASSERT_TRUE(engine::test::ensureHeadlessGL());  // a 720-pixel-high frame
    // The limit of 4096 would allow 2048, so the 1024 expected below can only come from the
    // frame's height.
    engine::GLCapabilities::setOverride(false, false, false, 4096);
    EXPECT_EQ(getRttTextureResolution(), 1024);
    engine::GLCapabilities::clearOverride();
}

// Callers get a zero-terminated buffer in every case here, so an empty file and one of bare line
// feeds both give a single zero byte.
TEST(LoadFile, DropsLineFeedsKeepsCarriageReturnsAndEndsWithZero) {
    std::string dir = engine::test::makeTempDir("app-loadfile");
    struct Case {
        const char* content;
        std::vector<char> expected;
    } cases[] = {{"a\nb\n", {'a', 'b', '\0'}}, {"x\r\ny", {'x', '\r', 'y', '\0'}}, {"\n\n\n", {'\0'}}, {"", {'\0'}}};
    int i = 0;
    for (const Case& c : cases) {
        std::string path = dir + "/file" + std::to_string(i++) + ".txt";
        apptest::writeText(path, c.content);
        EXPECT_EQ(loadFile(path), c.expected) << path;
    }
    // A missing file cannot be told from an empty one by the result.
    EXPECT_EQ(loadFile(dir + "/missing.txt"), std::vector<char>{'\0'});
    // A full path under a relative asset folder is relative to the working folder.
    std::string relative = std::filesystem::relative(dir + "/file0.txt").string();
    // Makes sure the path really is relative; with an absolute one the check below would prove
    // nothing.
    ASSERT_NE(relative[0], '/');
    EXPECT_EQ(loadFile(relative), (std::vector<char>{'a', 'b', '\0'})) << relative;
}

// The list of shown message boxes outlives a test, so it is emptied before and after each one;
// otherwise the counts below would include boxes of earlier tests.
class TextureLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::clearShownMessageBoxes();
    }
    void TearDown() override { engine::clearShownMessageBoxes(); }
    engine::TextureCache* cache() const { return engine::Director::getInstance()->getTextureCache(); }
};

TEST_F(TextureLoading, EmptyPathGivesTheErrorTextureSilently) {
    engine::Texture2D* texture = loadTextureSafe("");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, cache()->getTextureForKey(ERROR_TEXTURE_PATH));
    EXPECT_TRUE(engine::shownMessageBoxes().empty());
}

TEST_F(TextureLoading, MissingTextureShowsTheMessageAndGivesTheErrorTexture) {
    engine::Texture2D* texture = loadTextureSafe("Textures/nothing-here.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, cache()->getTextureForKey(ERROR_TEXTURE_PATH));
    ASSERT_EQ(engine::shownMessageBoxes().size(), 1u);
    EXPECT_EQ(engine::shownMessageBoxes()[0].title, "Texture loading failed");
    EXPECT_EQ(engine::shownMessageBoxes()[0].text,
              "Can't find texture with file name Textures/nothing-here.png\nLoading error texture instead.");
}

TEST_F(TextureLoading, ExistingTextureComesFromTheCache) {
    engine::Texture2D* texture = loadTextureSafe("Textures/ProceduralBackground/dot.png");
    ASSERT_NE(texture, nullptr);
    // Rules out that the error texture was handed out in place of the real one.
    EXPECT_NE(texture, cache()->getTextureForKey(ERROR_TEXTURE_PATH));
    EXPECT_EQ(texture, cache()->getTextureForKey("Textures/ProceduralBackground/dot.png"));
    EXPECT_TRUE(engine::shownMessageBoxes().empty());
}

TEST_F(TextureLoading, WithoutTheErrorTextureAGeneratedOneIsVisible) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The search paths belong to the shared FileUtils and are put back at the end, or later tests
    // would find no assets.
    std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({engine::test::makeTempDir("app-no-assets")});
    // An earlier test may have left the error texture in the cache, where it would be found
    // without any file being read.
    cache()->removeTextureForKey(ERROR_TEXTURE_PATH);

    engine::Texture2D* texture = loadTextureSafe("Textures/nothing-here.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_GT(texture->getPixelsWide(), 0);
    EXPECT_GT(texture->getPixelsHigh(), 0);
    // The same stand-in is handed out again instead of a new one per call.
    EXPECT_EQ(loadTextureSafe(""), texture);
    // One box for two calls: the named texture is reported, the empty path stays silent here too.
    EXPECT_EQ(engine::shownMessageBoxes().size(), 1u);

    // Drops the generated texture, so that later tests load the real one from its file again.
    cache()->removeTextureForKey(ERROR_TEXTURE_PATH);
    files->setSearchPaths(saved);
}

TEST_F(TextureLoading, AMissingSpriteFrameShowsTheErrorTextureAndIsReportedOnce) {
    engine::SpriteFrame* frame = getSpriteFrameSafe("no-such-frame.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), loadTextureSafe(ERROR_TEXTURE_PATH));
    // The second request gets the very same frame, and the single message box expected below
    // covers both requests.
    EXPECT_EQ(getSpriteFrameSafe("no-such-frame.png"), frame);
    ASSERT_EQ(engine::shownMessageBoxes().size(), 1u);
    EXPECT_EQ(engine::shownMessageBoxes()[0].title, "Sprite frame missing");
    EXPECT_NE(engine::shownMessageBoxes()[0].text.find("no-such-frame.png"), std::string::npos);
    engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName("no-such-frame.png");
}

}  // namespace
