// Images packed into shared textures at run time: each frame shows exactly what a texture of the image's
// own shows (at its edges too, magnified between pixels), the frames of one texture batch into one draw
// call, what does not fit one texture goes on to another, and what cannot be packed is left to the caller.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/ImageAtlas.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "support/DrawIntoTarget.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// A picture whose every pixel differs from its neighbours, opaque but for a translucent column, colours
// premultiplied as the engine draws them; `seed` makes pictures differ from each other.
Image pattern(int w, int h, int seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
            const uint8_t a = x == w / 2 ? 128 : 255;
            p[0] = static_cast<uint8_t>((x * 37 + seed * 50) % 256 * a / 255);
            p[1] = static_cast<uint8_t>((y * 53 + seed * 17 + 40) % 256 * a / 255);
            p[2] = static_cast<uint8_t>(((x ^ y) * 29 + seed * 91) % 256 * a / 255);
            p[3] = a;
        }
    }
    Image image;
    image.initWithPixels(w, h, std::move(rgba));
    return image;
}

// The largest difference of any channel between two drawings.
int largestDifference(const testsupport::TargetPixels& a, const testsupport::TargetPixels& b) {
    int largest = 0;
    for (size_t i = 0; i < a.data.size(); ++i) largest = std::max(largest, std::abs(a.data[i] - b.data[i]));
    return largest;
}

testsupport::TargetPixels drawSprite(Sprite* sprite, float scale) {
    sprite->setPosition(31.3f, 30.6f);
    sprite->setScale(scale);
    return testsupport::drawIntoTarget(sprite, 64);
}

class ImageAtlasTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::ensureHeadlessGL()); }
};

TEST_F(ImageAtlasTest, EveryFrameShowsThePixelsOfItsImage) {
    const std::vector<Image> images = {pattern(16, 16, 0), pattern(5, 3, 1),   pattern(1, 1, 2),
                                       pattern(7, 12, 3),  pattern(16, 16, 4), pattern(12, 7, 5)};
    std::vector<const Image*> pointers;
    for (const Image& image : images) pointers.push_back(&image);
    const std::vector<SpriteFrame*> frames = ImageAtlas::pack(pointers);
    ASSERT_EQ(frames.size(), images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(frames[i], nullptr);
        EXPECT_EQ(frames[i]->getTexture(), frames[0]->getTexture());
        EXPECT_TRUE(frames[i]->getTexture()->hasPremultipliedAlpha());
        Texture2D* own = Texture2D::createWithImage(images[i], true);
        ASSERT_NE(own, nullptr);
        // Magnified, a sprite samples between its pixels and, at its edges, beyond them.
        for (float scale : {1.f, 1.7f}) {
            SCOPED_TRACE(scale);
            const testsupport::TargetPixels packed = drawSprite(Sprite::createWithSpriteFrame(frames[i]), scale);
            const testsupport::TargetPixels alone = drawSprite(Sprite::createWithTexture(own), scale);
            ASSERT_TRUE(alone.drawn(31, 30));
            EXPECT_LE(largestDifference(packed, alone), 1);
        }
    }
}

TEST_F(ImageAtlasTest, FramesOfOneTextureDrawInOneCall) {
    std::vector<Image> images;
    for (int i = 0; i < 12; ++i) images.push_back(pattern(8 + i % 3, 8, i));
    std::vector<const Image*> pointers;
    for (const Image& image : images) pointers.push_back(&image);
    const std::vector<SpriteFrame*> frames = ImageAtlas::pack(pointers);
    Node* root = Node::create();
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_NE(frames[i], nullptr);
        Sprite* sprite = Sprite::createWithSpriteFrame(frames[i]);
        sprite->setPosition(static_cast<float>(i % 4) * 14.f + 8.f, static_cast<float>(i / 4) * 14.f + 8.f);
        root->addChild(sprite);
    }
    EXPECT_EQ(testsupport::drawIntoTarget(root, 64).drawCalls, 1u);
}

TEST_F(ImageAtlasTest, WhatOneTextureCannotHoldGoesOnToAnother) {
    // Five 14-pixel pictures (16 with their borders) in textures of at most 32 pixels: four to a texture.
    std::vector<Image> images;
    for (int i = 0; i < 5; ++i) images.push_back(pattern(14, 14, i));
    std::vector<const Image*> pointers;
    for (const Image& image : images) pointers.push_back(&image);
    const std::vector<SpriteFrame*> frames = ImageAtlas::pack(pointers, 32);
    ASSERT_EQ(frames.size(), images.size());
    std::set<Texture2D*> textures;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(frames[i], nullptr);
        textures.insert(frames[i]->getTexture());
        EXPECT_LE(frames[i]->getTexture()->getPixelsWide(), 32);
        Texture2D* own = Texture2D::createWithImage(images[i], true);
        EXPECT_LE(largestDifference(drawSprite(Sprite::createWithSpriteFrame(frames[i]), 1.7f),
                                    drawSprite(Sprite::createWithTexture(own), 1.7f)),
                  1);
    }
    EXPECT_EQ(textures.size(), 2u);
}

TEST_F(ImageAtlasTest, ImagesThatCannotBePackedGetNoFrame) {
    const Image fits = pattern(10, 10, 0);
    const Image tooLarge = pattern(31, 8, 1);  // 33 pixels wide with its border
    const Image empty;
    const std::vector<SpriteFrame*> frames = ImageAtlas::pack({&tooLarge, nullptr, &empty, &fits}, 32);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], nullptr);
    EXPECT_EQ(frames[1], nullptr);
    EXPECT_EQ(frames[2], nullptr);
    ASSERT_NE(frames[3], nullptr);
    EXPECT_EQ(frames[3]->getRect().size, Size(10.f, 10.f));
    EXPECT_TRUE(ImageAtlas::pack({}).empty());
}

}  // namespace
