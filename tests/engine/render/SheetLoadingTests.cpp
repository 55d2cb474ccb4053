#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Draws one frame of a shipped sheet loaded with the given texture variant and returns the pixels.
std::vector<uint8_t> drawFrame(const std::string& textureFile, const std::string& frameName, bool& found) {
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    found = SpriteFrameCache::getInstance()->addSpriteFramesWithFile("UserInterface/ingame.plist", textureFile);
    Sprite* sprite = found ? Sprite::createWithSpriteFrameName(frameName) : nullptr;
    found = sprite != nullptr;
    if (!sprite) return {};
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Size size = sprite->getContentSize();
    auto* rt = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    rt->beginWithClear(0, 0, 0, 0);
    sprite->visit();
    rt->end();
    Director::getInstance()->getRenderer()->render();
    return rt->readPixels();
}

}  // namespace

TEST(ShippedSheets, EveryTextureVariantLoadsAndDrawsTheSameFrame) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    bool found = false;
    std::vector<uint8_t> reference = drawFrame("UserInterface/ingame.png", "restartlevelbutton.png", found);
    ASSERT_TRUE(found) << "the in-game sheet or its frame restartlevelbutton.png is missing";
    size_t opaque = 0;
    for (size_t i = 3; i < reference.size(); i += 4) opaque += reference[i] > 200;
    EXPECT_GT(opaque, reference.size() / 4 / 10) << "the frame drew nearly nothing";
    for (const char* variant : {"UserInterface/ingame.dds.gz", "UserInterface/ingame.pvr.ccz"}) {
        Texture2D* t = Director::getInstance()->getTextureCache()->addImage(variant);
        ASSERT_NE(t, nullptr) << variant;
        EXPECT_TRUE(t->hasPremultipliedAlpha()) << variant;
        std::vector<uint8_t> pixels = drawFrame(variant, "restartlevelbutton.png", found);
        ASSERT_TRUE(found) << variant;
        ASSERT_EQ(pixels.size(), reference.size()) << variant;
        // DXT5 is lossy: compare the average difference, not every pixel.
        double total = 0;
        for (size_t i = 0; i < pixels.size(); ++i) total += std::abs(int(pixels[i]) - int(reference[i]));
        EXPECT_LT(total / static_cast<double>(pixels.size()), 4.0) << variant;
    }
}

TEST(ShippedSheets, CompressedFileThatIsBrokenIsRefusedNotCrashed) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    std::string dir = test::makeTempDir("broken-texture");
    std::string path = dir + "/broken.dds.gz";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("\x1f\x8bnot really gzip", f);
    std::fclose(f);
    std::string error;
    EXPECT_EQ(loadTextureFile(path, error), nullptr);
    EXPECT_FALSE(error.empty());
}
