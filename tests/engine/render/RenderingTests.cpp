#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/View.h"
#include "support/DrawIntoTarget.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

using testsupport::solidTexture;

// Renders `node` into a 64 × 64 target and returns its pixels (rows from the bottom).
std::vector<uint8_t> renderToPixels(Node* node, unsigned* drawCalls = nullptr, int size = 64) {
    testsupport::TargetPixels drawn = testsupport::drawIntoTarget(node, size);
    if (drawCalls) *drawCalls = drawn.drawCalls;
    return std::move(drawn.data);
}

const uint8_t* pixelAt(const std::vector<uint8_t>& pixels, int x, int y, int size = 64) {
    return &pixels[static_cast<size_t>((y * size + x) * 4)];
}

class Rendering : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::ensureHeadlessGL()); }
};

}  // namespace

TEST_F(Rendering, SpritesOfOneTextureBatchIntoOneDrawCall) {
    Texture2D* tex = solidTexture(200, 10, 10);
    Node* root = Node::create();
    for (int i = 0; i < 200; ++i) {
        Sprite* s = Sprite::createWithTexture(tex);
        s->setPosition(static_cast<float>(i % 8) * 8 + 4, static_cast<float>(i / 8 % 8) * 8 + 4);
        s->setRotation(static_cast<float>(i));
        root->addChild(s);
    }
    unsigned calls = 0;
    renderToPixels(root, &calls);
    EXPECT_EQ(calls, 1u);
}

// One batch of white and coloured sprites: each is drawn in its own colour (white ones as the texture).
TEST_F(Rendering, WhiteAndColouredSpritesOfOneBatchKeepTheirColours) {
    Texture2D* tex = solidTexture(200, 100, 50);
    struct Case {
        Color3B colour;
        std::vector<int> expected;
    } cases[] = {{Color3B(255, 255, 255), {200, 100, 50}},
                 {Color3B(0, 255, 128), {0, 100, 25}},
                 {Color3B(255, 255, 255), {200, 100, 50}}};
    Node* root = Node::create();
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(tex);
        s->setColor(cases[i].colour);
        s->setPosition(static_cast<float>(i) * 16 + 8, 32);
        root->addChild(s);
    }
    unsigned calls = 0;
    auto px = renderToPixels(root, &calls);
    EXPECT_EQ(calls, 1u);
    for (int i = 0; i < 3; ++i) {
        const uint8_t* p = pixelAt(px, i * 16 + 8, 32);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], cases[i].expected[static_cast<size_t>(k)], 2) << i << " " << k;
        EXPECT_EQ(p[3], 255) << i;
    }
}

TEST_F(Rendering, ATextureSwitchStartsANewBatch) {
    Texture2D* a = solidTexture(255, 0, 0);
    Texture2D* b = solidTexture(0, 255, 0);
    struct Case {
        std::string pattern;
        unsigned expected;
    };
    for (const Case& c : {Case{"aaaabbbb", 2}, Case{"aabbaa", 3}, Case{"abab", 4}}) {
        Node* root = Node::create();
        float x = 4;
        for (char ch : c.pattern) {
            Sprite* s = Sprite::createWithTexture(ch == 'a' ? a : b);
            s->setPosition(x, 32);
            x += 6;
            root->addChild(s);
        }
        unsigned calls = 0;
        renderToPixels(root, &calls);
        EXPECT_EQ(calls, c.expected) << c.pattern;
    }
}

TEST_F(Rendering, BlendChangeAlsoBreaksTheBatch) {
    Texture2D* a = solidTexture(255, 0, 0);
    Node* root = Node::create();
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(a);
        s->setPosition(10.f + static_cast<float>(i) * 10, 10);
        if (i == 1) s->setBlendFunc(BlendFunc::ADDITIVE);
        root->addChild(s);
    }
    unsigned calls = 0;
    renderToPixels(root, &calls);
    EXPECT_EQ(calls, 3u);
}

TEST_F(Rendering, RenderTextureHoldsWhatWasDrawnPixelByPixel) {
    // Left half red, a green square in the top-right quarter, transparent elsewhere.
    Node* root = Node::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 32, 64);
    root->addChild(red);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 32, 32);
    green->setPosition(32, 32);
    root->addChild(green);
    auto px = renderToPixels(root);
    const uint8_t* bottomLeft = pixelAt(px, 5, 5);
    EXPECT_EQ(bottomLeft[0], 255);
    EXPECT_EQ(bottomLeft[1], 0);
    EXPECT_EQ(bottomLeft[3], 255);
    const uint8_t* topRight = pixelAt(px, 50, 50);  // rows from the bottom: y 50 is in the top half
    EXPECT_EQ(topRight[0], 0);
    EXPECT_EQ(topRight[1], 255);
    const uint8_t* bottomRight = pixelAt(px, 50, 10);
    EXPECT_EQ(bottomRight[3], 0);
}

TEST_F(Rendering, OpacityAndColourTintASprite) {
    Texture2D* white = solidTexture(255, 255, 255);
    Sprite* s = Sprite::createWithTexture(white);
    s->setPosition(32, 32);
    s->setScale(8);
    s->setColor(Color3B(255, 128, 0));
    s->setOpacity(128);
    auto px = renderToPixels(s);
    const uint8_t* p = pixelAt(px, 32, 32);
    // Premultiplied: colour × opacity over a transparent target.
    EXPECT_NEAR(p[0], 128, 2);
    EXPECT_NEAR(p[1], 64, 2);
    EXPECT_NEAR(p[2], 0, 2);
    EXPECT_NEAR(p[3], 128, 2);
}

TEST_F(Rendering, TextureRectLargerThanTheTextureRepeatsIt) {
    // 2 × 2 checker: red, green / green, red; drawn over 8 × 8 pixels with repeat wrap.
    const uint8_t checker[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255};
    Texture2D* t = Texture2D::createWithData(checker, sizeof checker, Texture2D::PixelFormat::RGBA8888, 2, 2);
    t->setPremultipliedAlpha(true);
    t->setTexParameters({Texture2D::NEAREST, Texture2D::NEAREST, Texture2D::REPEAT, Texture2D::REPEAT});
    Sprite* s = Sprite::createWithTexture(t, Rect(0, 0, 8, 8));
    s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    EXPECT_EQ(s->getContentSize(), Size(8, 8));
    auto px = renderToPixels(s);
    // The pattern repeats every 2 pixels in both directions.
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            const uint8_t* p = pixelAt(px, x, y);
            const uint8_t* q = pixelAt(px, x + 2 < 8 ? x + 2 : x - 2, y);
            EXPECT_EQ(p[0], q[0]) << x << "," << y;
            EXPECT_EQ(p[0] + p[1], 255) << x << "," << y;
        }
    }
    EXPECT_NE(pixelAt(px, 0, 0)[0], pixelAt(px, 1, 0)[0]);
}

TEST_F(Rendering, TrimmedSpriteFrameSitsAtItsOffset) {
    Texture2D* t = solidTexture(255, 255, 255, 16);
    // A 4 × 4 trimmed piece of a 16 × 16 image, 4 units right of centre.
    SpriteFrame* frame = SpriteFrame::createWithTexture(t, Rect(0, 0, 4, 4), false, Vec2(4, 0), Size(16, 16));
    Sprite* s = Sprite::createWithSpriteFrame(frame);
    EXPECT_EQ(s->getContentSize(), Size(16, 16));
    s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    auto px = renderToPixels(s);
    EXPECT_EQ(pixelAt(px, 13, 7)[3], 255);  // 6 + 4 ... 10 + 4: x 10 .. 14
    EXPECT_EQ(pixelAt(px, 8, 7)[3], 0);
    EXPECT_EQ(pixelAt(px, 7, 1)[3], 0);
}

TEST_F(Rendering, OffScreenSpritesAreCulled) {
    Texture2D* t = solidTexture(255, 255, 255);
    Node* root = Node::create();
    Sprite* inside = Sprite::createWithTexture(t);
    inside->setPosition(30, 30);
    Sprite* outside = Sprite::createWithTexture(t);
    outside->setPosition(500, 500);
    root->addChild(inside);
    root->addChild(outside);
    Renderer* renderer = Director::getInstance()->getRenderer();
    RenderTexture* rt = RenderTexture::create(64, 64);
    renderer->resetStats();
    rt->beginWithClear(0, 0, 0, 0);
    root->visit();
    rt->end();
    renderer->render();
    EXPECT_EQ(renderer->getDrawnVertices(), 4u);  // one quad drawn
}

TEST_F(Rendering, RGB565TargetWorks) {
    RenderTexture* rt = RenderTexture::create(32, 32, Texture2D::PixelFormat::RGB565);
    ASSERT_NE(rt, nullptr);
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), 32, 32);
    rt->beginWithClear(0, 0, 0, 0);
    blue->visit();
    rt->end();
    Director::getInstance()->getRenderer()->render();
    auto px = rt->readPixels();
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[0], 0);
}

TEST_F(Rendering, ATargetBegunWithACopyStartsFromTheSourcesPixels) {
    // The source: red left half, transparent right half. Copied, then a green square drawn over the
    // top-right quarter.
    struct Case {
        Texture2D::PixelFormat sourceFormat;
        int sourceSize;
        bool copied;  // false: the pair does not match and the target starts cleared
    } cases[] = {{Texture2D::PixelFormat::RGB565, 32, true},
                 {Texture2D::PixelFormat::RGBA8888, 32, false},
                 {Texture2D::PixelFormat::RGB565, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceSize);
        RenderTexture* source = RenderTexture::create(c.sourceSize, c.sourceSize, c.sourceFormat);
        ASSERT_NE(source, nullptr);
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 16, 32);
        source->beginWithClear(0, 0, 1, 1);
        red->visit();
        source->end();
        RenderTexture* target = RenderTexture::create(32, 32, Texture2D::PixelFormat::RGB565);
        ASSERT_NE(target, nullptr);
        LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 16, 16);
        green->setPosition(16, 16);
        target->beginWithCopy(source);
        green->visit();
        target->end();
        Director::getInstance()->getRenderer()->render();
        auto px = target->readPixels();
        auto at = [&](int x, int y) { return &px[static_cast<size_t>((y * 32 + x) * 4)]; };
        // Bottom left: the source's red; bottom right: its blue clear; top right: the green drawn.
        EXPECT_EQ(at(4, 4)[0], c.copied ? 255 : 0);
        EXPECT_EQ(at(28, 4)[2], c.copied ? 255 : 0);
        EXPECT_EQ(at(4, 28)[0], c.copied ? 255 : 0);
        EXPECT_EQ(at(28, 28)[1], 255);
        EXPECT_EQ(at(28, 28)[0], 0);
    }
}

TEST_F(Rendering, ARenderTextureKnowsWhetherItAloneHoldsItsTexture) {
    RenderTexture* target = RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    target->retain();
    EXPECT_FALSE(target->holdsTextureAlone());  // the texture's autorelease is still pending
    AutoreleasePool::current().clear();
    EXPECT_TRUE(target->holdsTextureAlone());
    Sprite* shown = Sprite::createWithTexture(target->getTexture());
    shown->retain();
    AutoreleasePool::current().clear();
    EXPECT_FALSE(target->holdsTextureAlone());
    shown->release();
    EXPECT_TRUE(target->holdsTextureAlone());
    target->release();
}

TEST_F(Rendering, FillCountsEveryPixelOfEveryDrawClippedToTheTarget) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    Node* root = Node::create();
    struct Placed {
        Vec2 position;
        float rotation;
    } sprites[] = {{{20, 20}, 0.f},    // 32 x 32 inside: 1024 pixels
                   {{64, 40}, 0.f},    // half of it beyond the right edge: 512
                   {{30, 30}, 45.f}};  // turned, over the first one, inside: 1024 more
    for (const Placed& p : sprites) {
        Sprite* sprite = Sprite::createWithTexture(solidTexture(10, 200, 10, 32));
        sprite->setPosition(p.position);
        sprite->setRotation(p.rotation);
        root->addChild(sprite);
    }
    renderer->setMeasureFill(true);
    renderToPixels(root);
    const double measured = renderer->getDrawnPixels();
    renderer->setMeasureFill(false);
    EXPECT_NEAR(measured, 2560.0, 0.5);
    renderToPixels(root);
    EXPECT_EQ(renderer->getDrawnPixels(), 0.0) << "not measured when switched off";
}

// A backdrop and an overlay over exactly its corners (the paper and its pre-rendered dots) are drawn in
// one pass that gives the pixels of the two: opaque red, then green at half opacity over it.
TEST_F(Rendering, OverlayOnTheCornersOfAnOpaqueBackdropIsDrawnInTheSamePass) {
    // The green half of the overlay comes from its colour and opacity, or (uncoloured) from its texture.
    std::vector<uint8_t> halfGreen;
    for (int i = 0; i < 64; ++i) halfGreen.insert(halfGreen.end(), {0, 128, 0, 128});
    Texture2D* halfGreenTexture =
        Texture2D::createWithData(halfGreen.data(), halfGreen.size(), Texture2D::PixelFormat::RGBA8888, 8, 8);
    halfGreenTexture->setPremultipliedAlpha(true);
    struct Case {
        const char* name;
        float overlayScaleY, overlayShift;
        bool coloured;
        unsigned drawCalls;
    } cases[] = {{"same corners", 1.f, 0.f, true, 1u},
                 {"flipped overlay, same corners", -1.f, 0.f, true, 1u},
                 {"overlay a pixel off", 1.f, 1.f, true, 2u},
                 {"uncoloured layers, same corners", 1.f, 0.f, false, 1u},
                 {"uncoloured layers, overlay a pixel off", 1.f, 1.f, false, 2u}};
    for (const Case& c : cases) {
        Node* root = Node::create();
        Sprite* backdrop = Sprite::createWithTexture(solidTexture(255, 0, 0, 8));
        backdrop->setBlendFunc(BlendFunc::DISABLE);
        backdrop->setScale(4.f);
        backdrop->setPosition(32, 32);
        root->addChild(backdrop);
        Sprite* overlay = Sprite::createWithTexture(c.coloured ? solidTexture(255, 255, 255, 8) : halfGreenTexture);
        overlay->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
        if (c.coloured) {
            overlay->setColor(Color3B(0, 255, 0));
            overlay->setOpacity(128);
        }
        overlay->setScale(4.f, 4.f * c.overlayScaleY);
        overlay->setPosition(32 + c.overlayShift, 32);
        root->addChild(overlay);
        unsigned calls = 0;
        auto px = renderToPixels(root, &calls);
        EXPECT_EQ(calls, c.drawCalls) << c.name;
        const uint8_t* p = pixelAt(px, 32, 32);
        // green × 128/255 + red × (1 - 128/255)
        EXPECT_NEAR(p[0], 127, 2) << c.name;
        EXPECT_NEAR(p[1], 128, 2) << c.name;
        EXPECT_NEAR(p[2], 0, 2) << c.name;
        EXPECT_EQ(p[3], 255) << c.name;
        EXPECT_EQ(pixelAt(px, 2, 2)[3], 0) << c.name << ": outside both";
    }
}

TEST_F(Rendering, CornerCutDrawsAnOctagonOfTheQuad) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    Sprite* sprite = Sprite::createWithTexture(solidTexture(0, 0, 255, 32));
    sprite->setPosition(32, 32);  // covers 16..48
    sprite->setCornerCut(0.25f);  // 8 pixels off each side at every corner
    renderer->setMeasureFill(true);
    unsigned calls = 0;
    auto px = renderToPixels(sprite, &calls);
    const double fill = renderer->getDrawnPixels();
    renderer->setMeasureFill(false);
    EXPECT_EQ(calls, 1u);
    EXPECT_NEAR(fill, 1024.0 * (1 - 2 * 0.25 * 0.25), 0.5);
    for (auto [x, y] : {std::pair{17, 17}, {46, 17}, {17, 46}, {46, 46}}) {
        EXPECT_EQ(pixelAt(px, x, y)[3], 0) << "corner " << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{32, 17}, {17, 32}, {46, 32}, {32, 46}, {32, 32}, {26, 19}}) {
        EXPECT_EQ(pixelAt(px, x, y)[2], 255) << "inside " << x << ", " << y;
    }
}

TEST_F(Rendering, AnInterimFrameShowsItsContentAloneAndLeavesTheLoopAsItWas) {
    Director* director = Director::getInstance();
    View* view = director->getOpenGLView();
    ASSERT_NE(view, nullptr);
    Scene* scene = director->getRunningScene();
    const uint64_t frames = director->getTotalFrames();
    RefPtr<LayerColor> content(LayerColor::create(Color4B(255, 0, 0, 255)));  // the whole design area
    director->drawInterimFrame(content.get());
    Image shown;
    ASSERT_TRUE(view->readFrame(shown));
    const auto width = static_cast<size_t>(shown.getWidth()), height = static_cast<size_t>(shown.getHeight());
    const size_t centre = (height / 2 * width + width / 2) * 4;
    EXPECT_EQ(shown.getPixels()[centre], 255);
    EXPECT_EQ(shown.getPixels()[centre + 1], 0);
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(director->getRunningScene(), scene);
    director->drawInterimFrame(nullptr);  // nothing to show: nothing happens
}

namespace {

// Writes an opaque picture of one colour as a PNG in the temporary folder and returns its path.
std::string solidPicture(const char* name, uint8_t r, uint8_t g, uint8_t b, int width, int height) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    Image image;
    image.initWithPixels(width, height, std::move(rgba));
    const std::string path = ::testing::TempDir() + name;
    return image.saveToPNG(path) ? path : std::string();
}

// The red picture at `red` and the blue one at `blue` of `sheet`, magnified three times and turned by
// `degrees`, drawn into a target side by side (red in the left half, blue in the right): what each
// half showed, and the pixels showing any colour but their own (another picture's, sampled past an
// edge).
struct RedAndBlue {
    unsigned drawCalls = 0;
    int redPixels = 0, bluePixels = 0, foreign = 0;
};

RedAndBlue drawRedAndBlue(Texture2D* sheet, const Rect& red, const Rect& blue, float degrees) {
    Node* root = Node::create();
    Sprite* redSprite = Sprite::createWithTexture(sheet, red);
    Sprite* blueSprite = Sprite::createWithTexture(sheet, blue);
    redSprite->setPosition(16, 32);
    blueSprite->setPosition(48, 32);
    for (Sprite* s : {redSprite, blueSprite}) {
        s->setScale(3.f);
        s->setRotation(degrees);
        root->addChild(s);
    }
    const testsupport::TargetPixels drawn = testsupport::drawIntoTarget(root);
    RedAndBlue result;
    result.drawCalls = drawn.drawCalls;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = drawn.at(x, y);
            if (p[3] == 0) continue;
            const bool left = x < 32;
            ++(left ? result.redPixels : result.bluePixels);
            if (p[1] != 0 || p[left ? 2 : 0] != 0) ++result.foreign;
        }
    }
    return result;
}

}  // namespace

TEST_F(Rendering, PicturesSideBySideDrawLikeTheirOwnTexturesAndInOneCall) {
    const std::string red = solidPicture("side-red.png", 255, 0, 0, 8, 8);
    const std::string blue = solidPicture("side-blue.png", 0, 0, 255, 6, 10);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    TextureCache* cache = Director::getInstance()->getTextureCache();
    std::vector<Rect> places;
    Texture2D* sheet = cache->addImagesSideBySide({red, blue}, places);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].size, Size(8, 8));
    EXPECT_EQ(places[1].size, Size(6, 10));
    EXPECT_LE(places[0].getMaxX(), places[1].getMinX());

    // Magnified and turned, each picture samples past its edges: only its own colour may come out,
    // never the neighbour's.
    const RedAndBlue drawn = drawRedAndBlue(sheet, places[0], places[1], 20.f);
    EXPECT_EQ(drawn.drawCalls, 1u);
    EXPECT_EQ(drawn.foreign, 0);
    EXPECT_GT(drawn.redPixels, 8 * 8 * 4);
    EXPECT_GT(drawn.bluePixels, 6 * 10 * 4);

    // Asked again: the same texture and places; a picture that cannot be read: nothing.
    std::vector<Rect> again;
    EXPECT_EQ(cache->addImagesSideBySide({red, blue}, again), sheet);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].origin, places[1].origin);
    EXPECT_EQ(cache->addImagesSideBySide({red, ::testing::TempDir() + "side-missing.png"}, again), nullptr);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(cache->addImagesSideBySide({blue, red}, again, 12), nullptr);  // wider than allowed
}

TEST_F(Rendering, PicturesLowerThanTheHighestStackInColumnsAndKeepTheirOwnEdges) {
    const std::string tall = solidPicture("column-tall.png", 0, 255, 0, 4, 20);
    const std::string red = solidPicture("column-red.png", 255, 0, 0, 6, 6);
    const std::string blue = solidPicture("column-blue.png", 0, 0, 255, 6, 6);
    ASSERT_FALSE(tall.empty());
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    std::vector<Rect> places;
    Texture2D* sheet = Director::getInstance()->getTextureCache()->addImagesSideBySide({tall, red, blue}, places);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(places.size(), 3u);
    // Bordered: 8 x 24, then 10 x 10 twice, one below the other beside the tall one.
    EXPECT_EQ(sheet->getPixelsWide(), 18);
    EXPECT_EQ(sheet->getPixelsHigh(), 24);
    EXPECT_EQ(places[1].origin, Vec2(10, 2));
    EXPECT_EQ(places[2].origin, Vec2(10, 12));
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = i + 1; j < 3; ++j) EXPECT_FALSE(places[i].intersectsRect(places[j])) << i << " " << j;
    }

    // The two stacked ones, magnified and turned, sample only their own colour past their edges (never
    // each other's or the tall picture's green).
    const RedAndBlue drawn = drawRedAndBlue(sheet, places[1], places[2], 30.f);
    EXPECT_EQ(drawn.drawCalls, 1u);
    EXPECT_EQ(drawn.foreign, 0);
    EXPECT_GT(drawn.redPixels, 6 * 6 * 4);
    EXPECT_GT(drawn.bluePixels, 6 * 6 * 4);
}
