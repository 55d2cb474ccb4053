/*
 * Checks the tiled paper background and its grid of random dots, which can be drawn either as live
 * sprites or from one pre-rendered texture. The tests read the dot records and compare them with
 * the sprites built from them, down to rendered pixels where trimming could change the picture.
 * Many of them fetch the same shared instance, whose parent, drawing mode and dot colours outlast
 * a single call. Tests that switch the mode therefore save it first and put it back at the end.
 * Grids made with an explicit size are separate objects and leave that instance alone.
 */
#include "level/ProceduralBackground.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/AssetLoading.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "level/LevelFixture.h"
#include "support/DrawIntoTarget.h"

using engine::Vec2;

namespace {

using ProceduralBackgroundTest = LevelFixture;

TEST_F(ProceduralBackgroundTest, SharedInstanceHasAGridOf256Dots) {
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getWorldSize(), 11250);
    const auto& dots = background->getDots();
    ASSERT_EQ(dots.size(), 256u);
    std::set<float> xs, ys;
    for (size_t i = 0; i < dots.size(); ++i) {
        const auto& dot = dots[i];
        // Index a * 16 + b sits at (-5625 + 750 a, -5625 + 750 b), as far as a / 15 * 11250 in single
        // precision gets there.
        EXPECT_NEAR(dot.position.x, -5625.f + 750.f * static_cast<float>(i / 16), 1e-3f);
        EXPECT_NEAR(dot.position.y, -5625.f + 750.f * static_cast<float>(i % 16), 1e-3f);
        // Exact equality, unlike the tolerance above, so it pins the order of the float
        // operations: divide by 15, multiply by 11250, then add the offset. Another order may
        // round differently and fail here while still passing the near check.
        EXPECT_EQ(dot.position.x, -5625.f + static_cast<float>(i / 16) / 15.f * 11250.f);
        // The scale range is 64 give or take a tenth, with the upper end left out; the opacity
        // range of 100 give or take 10 includes both ends.
        EXPECT_GE(dot.scale, 57.6f);
        EXPECT_LT(dot.scale, 70.4f);
        EXPECT_GE(dot.opacity, 90);
        EXPECT_LE(dot.opacity, 110);
        EXPECT_LT(dot.color.r, 255);
        EXPECT_LT(dot.color.g, 255);
        EXPECT_LT(dot.color.b, 255);
        // A set of floats merges only equal values, so the count of 16 below also proves that the
        // dots of one column share exactly the same x.
        xs.insert(dot.position.x);
        ys.insert(dot.position.y);
    }
    EXPECT_EQ(xs.size(), 16u);
    EXPECT_EQ(*xs.begin(), -5625.f);
    EXPECT_EQ(*xs.rbegin(), 5625.f);
    // The rectangle is measured in world units, one per unit of the 11250 wide world. Blending is
    // off because the paper is the bottom layer and simply overwrites what is there.
    EXPECT_EQ(background->getPaperSprite()->getTextureRect(), engine::Rect(0, 0, 11250, 11250));
    EXPECT_EQ(background->getPaperSprite()->getBlendFunc(), engine::BlendFunc::DISABLE);
}

TEST_F(ProceduralBackgroundTest, PreRenderedDotsAreScaledByUnitsPerPixel) {
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    // The test surface is 720 pixels high: r = 1024, k = 11250 / 1024.
    EXPECT_EQ(background->getTextureResolution(), 1024);
    // About 10.99 world units for each texture pixel, so the 1024 pixel texture spans the full
    // 11250 units once scaled.
    const float k = 11250.f / 1024.f;
    EXPECT_FLOAT_EQ(background->getUnitsPerPixel(), k);
    engine::Sprite* dots = background->getStaticDotsSprite();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->getTexture()->getPixelsWide(), 1024);
    EXPECT_FLOAT_EQ(dots->getScaleX(), k);
    // The same size as in x, but mirrored vertically; dropping the sign would put the pre-rendered
    // dots upside down against the live ones.
    EXPECT_FLOAT_EQ(dots->getScaleY(), -k);
    EXPECT_EQ(dots->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
    // The live dots sit at their positions once the node is moved back by half the world.
    engine::Node* live = background->getLiveDotsNode();
    EXPECT_EQ(live->getScale(), 1.f);
    EXPECT_EQ(live->getPosition(), Vec2(-5625, -5625));
    ASSERT_EQ(live->getChildrenCount(), 256u);
    // The children use coordinates from 0 to 11250. Dot 17 is column 1, row 1: its sprite is at
    // (750, 750), and adding the node's (-5625, -5625) gives the recorded (-4875, -4875). The
    // plain sum is enough only because the node's scale is 1.
    EXPECT_EQ(live->getChildren()[17]->getPosition() + live->getPosition(), background->getDots()[17].position);
}

// Each live dot is drawn over only the part of its picture that shows (a smaller, corner-cut quad), from
// the picture magnified and sampled nearest: the pixels are those of the whole small picture filtered,
// seen whole from afar and at the game's scale across its soft edge.
TEST_F(ProceduralBackgroundTest, LiveDotsDrawEveryPixelOfTheirPicture) {
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    engine::Node* live = background->getLiveDotsNode();
    ASSERT_EQ(live->getChildrenCount(), 256u);
    auto* dot = dynamic_cast<engine::Sprite*>(live->getChildren()[40]);
    ASSERT_NE(dot, nullptr);
    engine::Texture2D* picture = loadTextureSafe(ProceduralBackground::DOT_TEXTURE);
    ASSERT_NE(dot->getTexture(), picture) << "the live dots draw from the magnified picture";
    EXPECT_EQ(dot->getTexture()->getTexParameters().magFilter, engine::Texture2D::NEAREST);
    const ProceduralBackground::Dot& record = background->getDots()[40];
    const engine::Size pictureSize = picture->getContentSize();
    // Compares areas in world units, content size times scale on both sides, so the larger texel
    // count of the magnified picture does not distort the result.
    EXPECT_LT(dot->getContentSize().width * dot->getScaleX() * dot->getContentSize().height * dot->getScaleY(),
              pictureSize.width * pictureSize.height * record.scale * record.scale)
        << "the transparent ground is left out";
    // Half the world shifts a record's centred position into the coordinates of the live dots'
    // node, so that the reference sprite and the live dot share one space. Dot 40 is recorded at
    // (-4125, 375) and drawn at (1500, 6000).
    const float half = static_cast<float>(background->getWorldSize()) / 2.f;
    engine::Sprite* whole = engine::Sprite::createWithTexture(picture);
    whole->setPosition(record.position + Vec2(half, half));
    whole->setOpacity(record.opacity);
    whole->setColor(record.color);
    whole->setScale(record.scale);
    struct Case {
        const char* name;
        float unitsPerPixel;
        Vec2 centre;  // of the 96 x 96 target, world units from the dot's centre
        int least;    // drawn pixels at least
    } cases[] = {
        {"the whole dot, 16 units a pixel", 16.f, Vec2(0, 0), 1000},
        {"its edge, a unit a pixel", 1.f, Vec2(5.f * record.scale, 0), 96 * 30},
        {"its edge on the diagonal, a unit a pixel", 1.f, Vec2(3.5f * record.scale, 3.5f * record.scale), 96 * 30}};
    // The two edge cases look at similar distances from the centre: 3.5 scales on both axes is
    // about 4.95 scales along the diagonal, against 5 straight to the side. At 16 units a pixel
    // the target spans 1536 units, at one unit a pixel just 96.
    for (const Case& c : cases) {
        // Borrows a sprite, draws it under a temporary parent that supplies the zoom and offset,
        // then returns it. Both sprites go through the same path, so a difference in pixels comes
        // from the sprites themselves.
        auto draw = [&](engine::Sprite* sprite) {
            engine::Node* frame = engine::Node::create();
            engine::Node* holder = engine::Node::create();
            frame->addChild(holder);
            holder->setScale(1.f / c.unitsPerPixel);
            const Vec2 at = record.position + Vec2(half, half) + c.centre;
            // Puts the chosen point on pixel (48, 48), the middle of the target. For dot 40 at 16
            // units a pixel, x is 1500 / 16 = 93.75, the holder sits at -45.75, and the sum is 48.
            holder->setPosition(48.f - at.x / c.unitsPerPixel, 48.f - at.y / c.unitsPerPixel);
            const Vec2 position = sprite->getPosition();
            engine::Node* parent = sprite->getParent();
            // Holds a reference while the sprite has no parent, since leaving a parent gives up
            // the parent's reference. The release at the end balances it, after the sprite is back
            // in place.
            sprite->retain();
            if (parent) sprite->removeFromParentAndCleanup(false);
            holder->addChild(sprite);
            testsupport::TargetPixels pixels = testsupport::drawIntoTarget(frame, 96);
            sprite->removeFromParentAndCleanup(false);
            // The live dot goes back to its node for later users of the shared instance; the
            // reference sprite had no parent and stays loose.
            if (parent) parent->addChild(sprite);
            sprite->setPosition(position);
            sprite->release();
            return pixels;
        };
        const testsupport::TargetPixels trimmed = draw(dot);
        const testsupport::TargetPixels reference = draw(whole);
        int drawn = 0;
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                for (int ch = 0; ch < 4; ++ch) {
                    const int d = std::abs(trimmed.at(x, y)[ch] - reference.at(x, y)[ch]);
                    // The magnified picture is rounded once more, and sampled up to half its texel off.
                    ASSERT_LE(d, 2) << c.name << ": " << x << ", " << y << " channel " << ch;
                }
                // Counts pixels of the reference, not of the trimmed dot, so that two empty
                // targets cannot pass as a match.
                drawn += reference.drawn(x, y) ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, c.least) << c.name << ": the dot is in the target";
    }
}

TEST_F(ProceduralBackgroundTest, SmallGridAndItsRandomDotsRepeatWithTheSeed) {
    // Scale, colour and opacity are drawn from the drand48 sequence, so the seed is set again
    // right before each creation. Another draw in between would shift the sequence and make the
    // two grids differ.
    srand48(42);
    ProceduralBackground* a = ProceduralBackground::create(2);
    srand48(42);
    ProceduralBackground* b = ProceduralBackground::create(2);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getDots().size(), 9u);
    // An argument of 2 means two cells and so three dots a side, spaced 750 apart from -750 to
    // 750. Index 5 is column 1, row 2, hence (0, 750).
    EXPECT_EQ(a->getDots()[0].position, Vec2(-750, -750));
    EXPECT_EQ(a->getDots()[4].position, Vec2(0, 0));
    EXPECT_EQ(a->getDots()[5].position, Vec2(0, 750));
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(a->getDots()[i].scale, b->getDots()[i].scale);
        EXPECT_EQ(a->getDots()[i].color, b->getDots()[i].color);
        EXPECT_EQ(a->getDots()[i].opacity, b->getDots()[i].opacity);
    }
    EXPECT_EQ(ProceduralBackground::create(0), nullptr);
}

TEST_F(ProceduralBackgroundTest, OnlyDetachingCallsTakeTheInstanceFromItsParent) {
    // Asking for the instance detached gives a known start, whatever parent an earlier user left
    // it with.
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(true);
    engine::Node* parent = engine::Node::create();
    parent->addChild(background);
    EXPECT_EQ(ProceduralBackground::getOrCreateGlobalBackground(false), background);
    EXPECT_EQ(ProceduralBackground::getOrCreateGlobalBackground(false), background);
    EXPECT_EQ(background->getParent(), parent);
    EXPECT_EQ(ProceduralBackground::getOrCreateGlobalBackground(true), background);
    // The instance is still used after leaving its parent, so its lifetime must not depend on the
    // parent's reference.
    EXPECT_EQ(background->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(ProceduralBackgroundTest, ModesSwitchBetweenLiveAndPreRenderedDots) {
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    const bool before = background->isRenderWholeBackground();
    background->setRenderWholeBackground(true);
    EXPECT_TRUE(background->getLiveDotsNode()->isVisible());
    EXPECT_FALSE(background->getStaticDotsSprite()->isVisible());
    background->setRenderWholeBackground(false);
    EXPECT_FALSE(background->getLiveDotsNode()->isVisible());
    EXPECT_TRUE(background->getStaticDotsSprite()->isVisible());
    EXPECT_TRUE(background->getPaperSprite()->isVisible());
    // The pre-render setting: live dots when it is off.
    ProceduralBackground::applyPreRenderSetting(false);
    // The setting is the inverse of the mode: pre-rendering off means whole-background rendering
    // on. The static call reaches the shared instance without being handed it.
    EXPECT_TRUE(background->isRenderWholeBackground());
    ProceduralBackground::applyPreRenderSetting(true);
    EXPECT_FALSE(background->isRenderWholeBackground());
    background->setRenderWholeBackground(before);
}

// A live dot drawn over a surface folded into the paper must show as it did under the surface blended
// over it: swatch + (1 - swatch alpha) x colour, and its colours go back once a visit is not folded.
TEST_F(ProceduralBackgroundTest, LiveDotsTakeTheSwatchOfAFoldedVisitAndGiveItBack) {
    const struct {
        engine::Color3B colour;
        engine::Color4B swatch;
        engine::Color3B expected;
    } cases[] = {{{200, 100, 0}, {0, 0, 0, 0}, {200, 100, 0}},
                 {{200, 100, 0}, {63, 54, 46, 61}, {215, 130, 46}},
                 {{255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255}},
                 {{10, 20, 30}, {0, 0, 0, 255}, {0, 0, 0}},
                 {{255, 255, 255}, {200, 200, 200, 100}, {255, 255, 255}}};  // kept within a byte
    // The swatch is already multiplied by its alpha and is added as it is. In the second case red
    // is 63 + (1 - 61 / 255) x 200 = 215.2, stored as 215; in the last it would be 355 and is
    // capped at 255.
    for (const auto& c : cases) {
        const engine::Color3B tinted = ProceduralBackground::tintedDotColor(c.colour, c.swatch);
        EXPECT_EQ(tinted, c.expected) << int(tinted.r) << " " << int(tinted.g) << " " << int(tinted.b);
    }

    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    const bool before = background->isRenderWholeBackground();
    background->setRenderWholeBackground(true);
    engine::Node* parent = background->getParent();
    auto* dot = dynamic_cast<engine::Sprite*>(background->getLiveDotsNode()->getChildren()[7]);
    ASSERT_NE(dot, nullptr);
    // The untinted colour comes from the dot record, as the sprite's own colour changes during a
    // folded visit.
    const engine::Color3B own = background->getDots()[7].color;
    const engine::Color4B swatch(63, 54, 46, 61);
    // The request covers one visit. The first draw uses it up and leaves the tint on the sprite,
    // where it can be read afterwards; the second draw, with no new request, restores the recorded
    // colour.
    background->foldNextVisit(swatch, nullptr, nullptr);
    (void)testsupport::drawIntoTarget(background, 8);
    EXPECT_EQ(dot->getColor(), ProceduralBackground::tintedDotColor(own, swatch));
    (void)testsupport::drawIntoTarget(background, 8);
    EXPECT_EQ(dot->getColor(), own);
    EXPECT_TRUE(background->getPaperSprite()->isVisible());
    EXPECT_EQ(background->getParent(), parent);
    background->setRenderWholeBackground(before);
}

TEST_F(ProceduralBackgroundTest, ShallowCopySharesTheTextures) {
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    engine::Node* copy = background->shallowCopy();
    // Two children stand for the whole background: the paper first, the pre-rendered dots second
    // so that they draw over it. The 256 live sprites are not duplicated.
    ASSERT_EQ(copy->getChildrenCount(), 2u);
    auto* paper = dynamic_cast<engine::Sprite*>(copy->getChildren()[0]);
    auto* dots = dynamic_cast<engine::Sprite*>(copy->getChildren()[1]);
    ASSERT_TRUE(paper && dots);
    EXPECT_EQ(paper->getTexture(), background->getPaperSprite()->getTexture());
    EXPECT_EQ(paper->getTextureRect(), background->getPaperSprite()->getTextureRect());
    EXPECT_EQ(paper->getBlendFunc(), engine::BlendFunc::DISABLE);
    EXPECT_EQ(dots->getTexture(), background->getStaticDotsSprite()->getTexture());
    EXPECT_EQ(dots->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
    // Both scales are compared because the vertical one is negative; a copy with a uniform scale
    // would show the dots mirrored.
    EXPECT_EQ(dots->getScaleX(), background->getStaticDotsSprite()->getScaleX());
    EXPECT_EQ(dots->getScaleY(), background->getStaticDotsSprite()->getScaleY());
    EXPECT_EQ(copy->getParent(), nullptr);
}

}  // namespace
