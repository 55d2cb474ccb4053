/*
 * Loads the shipped sprite sheets, draws their frames into render textures and compares the bytes
 * read back. A frame goes from its name in the frame cache to a sprite, then to a target of its
 * scaled size, then to a pixel vector, where an empty vector means the frame was not found. The
 * frame and texture caches are shared by the tests, so stale entries are removed before a sheet is
 * loaded again. Headless GL has to be up before anything is loaded or drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/base/PropertyList.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/system/FileUtils.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Draws a loaded frame at `scale` (filtered between texels) and returns the pixels; empty when the
// frame is missing.
std::vector<uint8_t> drawLoadedFrame(const std::string& frameName, float scale = 1.f) {
    Sprite* sprite = Sprite::createWithSpriteFrameName(frameName);
    if (!sprite) return {};
    // With the sprite left at the origin, this anchor makes it fill the target; anchored at its
    // centre, three quarters of it would fall outside.
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setScale(scale);
    Size size = sprite->getContentSize();
    // Rounded up so that a fractional edge is not cut off: 10 units at scale 1.37 are 13.7, giving
    // 14 pixels.
    auto* rt = RenderTexture::create(static_cast<int>(std::ceil(size.width * scale)),
                                     static_cast<int>(std::ceil(size.height * scale)));
    rt->beginWithClear(0, 0, 0, 0);
    sprite->visit();
    rt->end();
    Director::getInstance()->getRenderer()->render();
    return rt->readPixels();
}

// Draws one frame of a shipped sheet loaded with the given texture variant and returns the pixels.
std::vector<uint8_t> drawFrame(const std::string& textureFile, const std::string& frameName, bool& found) {
    // Without this, a frame left from the previous variant could be drawn in place of this one's.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    found = SpriteFrameCache::getInstance()->addSpriteFramesWithFile("UserInterface/ingame.plist", textureFile);
    std::vector<uint8_t> pixels = found ? drawLoadedFrame(frameName) : std::vector<uint8_t>{};
    // From here on, found also covers the frame itself: a sheet that loads but lacks the frame
    // counts as not found.
    found = !pixels.empty();
    return pixels;
}

}  // namespace

TEST(ShippedSheets, EveryTextureVariantLoadsAndDrawsTheSameFrame) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    bool found = false;
    std::vector<uint8_t> reference = drawFrame("UserInterface/ingame.png", "restartlevelbutton.png", found);
    ASSERT_TRUE(found) << "the in-game sheet or its frame restartlevelbutton.png is missing";
    size_t opaque = 0;
    // Starts at byte 3 and steps by 4, so only alpha is read; each comparison adds 0 or 1.
    for (size_t i = 3; i < reference.size(); i += 4) opaque += reference[i] > 200;
    // Bytes / 4 is the pixel count, and a tenth of it must be exceeded: 16000 bytes are 4000
    // pixels, so more than 400 must be nearly opaque.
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
    // The first two bytes are the gzip signature, so the file looks compressed until the rest is
    // decoded. The second hex escape ends at the n, which is not a hex digit.
    std::fputs("\x1f\x8bnot really gzip", f);
    std::fclose(f);
    std::string error;
    EXPECT_EQ(loadTextureFile(path, error), nullptr);
    EXPECT_FALSE(error.empty());
}

// A sheet's texture leaves out the rows under its lowest frame, and every frame draws exactly as it
// does from a texture of the whole picture, magnified (linear filtering reads the texels around each
// frame's edge) and at its own size.
TEST(ShippedSheets, SheetTextureKeepsOnlyTheRowsItsFramesCoverAndDrawsEveryFrameAlike) {
    ASSERT_TRUE(test::ensureHeadlessGL());
    TextureCache* textures = Director::getInstance()->getTextureCache();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (const std::string sheet : {"UserInterface/ingame", "UserInterface/menu"}) {
        SCOPED_TRACE(sheet);
        std::string text, error;
        ASSERT_TRUE(FileUtils::getInstance()->readFile(sheet + ".plist", text));
        PlistValue root;
        ASSERT_TRUE(parsePropertyList(text, root, error)) << error;
        const PlistValue* list = root.find("frames");
        ASSERT_TRUE(list && list->isDict() && !list->dict.empty());

        // Loaded directly rather than by the texture cache, to serve as the uncut reference.
        Texture2D* whole = loadTextureFile(FileUtils::getInstance()->fullPathForFilename(sheet + ".png"), error);
        ASSERT_NE(whole, nullptr) << error;
        // Keeps the reference alive after its frames are removed, as its size is compared later;
        // the release at the end of the loop balances this.
        whole->retain();
        frames->removeSpriteFrames();
        ASSERT_TRUE(frames->addSpriteFramesWithText(text, whole, error)) << error;
        std::map<std::string, std::vector<uint8_t>> expected;
        for (const auto& [name, entry] : list->dict) {
            expected[name + " x1"] = drawLoadedFrame(name);
            expected[name + " x1.37"] = drawLoadedFrame(name, 1.37f);
        }

        frames->removeSpriteFrames();
        // The texture must go as well as the frames, or the next load could reuse one cached by an
        // earlier test.
        textures->removeTextureForKey(sheet + ".png");
        ASSERT_TRUE(frames->addSpriteFramesWithFile(sheet + ".plist", sheet + ".png"));
        Texture2D* kept = textures->getTextureForKey(sheet + ".png");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->getPixelsWide(), whole->getPixelsWide());
        EXPECT_LT(kept->getPixelsHigh(), whole->getPixelsHigh()) << "the empty rows under the frames were kept";
        EXPECT_EQ(frames->size(), list->dict.size());
        for (const auto& [name, entry] : list->dict) {
            // Two empty results would compare equal, so a frame missing from both loads would
            // otherwise pass.
            ASSERT_FALSE(expected[name + " x1"].empty()) << name;
            EXPECT_TRUE(drawLoadedFrame(name) == expected[name + " x1"]) << name;
            // Magnified, the texture coordinates of the shorter texture round differently by a fraction
            // of a filtering step: a channel may differ by one.
            const std::vector<uint8_t> magnified = drawLoadedFrame(name, 1.37f);
            const std::vector<uint8_t>& wholeMagnified = expected[name + " x1.37"];
            ASSERT_EQ(magnified.size(), wholeMagnified.size()) << name;
            // Largest difference of any channel in the frame: 200 against 201 passes, 200 against
            // 202 fails.
            int most = 0;
            for (size_t i = 0; i < magnified.size(); ++i)
                most = std::max(most, std::abs(magnified[i] - wholeMagnified[i]));
            EXPECT_LE(most, 1) << name << " magnified";
        }
        frames->removeSpriteFrames();
        textures->removeTextureForKey(sheet + ".png");
        whole->release();
    }
}
