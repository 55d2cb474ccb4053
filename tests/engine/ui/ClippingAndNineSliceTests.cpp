// What clipping nodes, clipping layouts and nine-slice sprites draw, read back from a render target.

#include <gtest/gtest.h>

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ClippingRectangleNode.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UiFixture.h"
#include "support/DrawIntoTarget.h"

using namespace engine;

namespace {

constexpr int kSize = 64;

struct Pixels {
    std::vector<uint8_t> data;
    unsigned drawCalls = 0;
    // Rows from the bottom, as GL reads them: (x, y) in target pixels with y up.
    const uint8_t* at(int x, int y) const { return &data[static_cast<size_t>((y * kSize + x) * 4)]; }
    bool drawn(int x, int y) const { return at(x, y)[3] > 0; }
    // How many pixels of the target have anything drawn.
    int drawnCount() const {
        int n = 0;
        for (size_t i = 3; i < data.size(); i += 4) n += data[i] > 0 ? 1 : 0;
        return n;
    }
};

// Draws `node` (visited with an identity parent) into a 64 × 64 target.
Pixels render(Node* node) {
    testsupport::TargetPixels drawn = testsupport::drawIntoTarget(node, kSize);
    Pixels p;
    p.drawCalls = drawn.drawCalls;
    p.data = std::move(drawn.data);
    return p;
}

// A solid square child that overflows everything: covers the whole target.
LayerColor* overflowingChild() { return LayerColor::create(Color4B(250, 30, 30, 255), 64, 64); }

class Clipping : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::ensureHeadlessGL()); }
};

}  // namespace

TEST_F(Clipping, AChildIsDrawnOnlyInsideTheRegion) {
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(16, 8, 32, 24));
    clip->addChild(overflowingChild());
    Pixels p = render(clip);
    EXPECT_EQ(p.drawnCount(), 32 * 24);
    EXPECT_TRUE(p.drawn(16, 8));
    EXPECT_TRUE(p.drawn(47, 31));
    EXPECT_FALSE(p.drawn(15, 8));
    EXPECT_FALSE(p.drawn(48, 31));
    EXPECT_FALSE(p.drawn(20, 32));

    clip->setClippingEnabled(false);
    EXPECT_EQ(render(clip).drawnCount(), kSize * kSize);
}

TEST_F(Clipping, NestedRegionsIntersect) {
    ClippingRectangleNode* outer = ClippingRectangleNode::create(Rect(0, 0, 40, 64));
    ClippingRectangleNode* inner = ClippingRectangleNode::create(Rect(20, 10, 44, 20));
    outer->addChild(inner);
    inner->addChild(overflowingChild());
    // And something drawn after the inner clip is only clipped by the outer one again.
    LayerColor* after = LayerColor::create(Color4B(30, 30, 250, 255), 64, 4);
    after->setPosition(0, 60);
    outer->addChild(after, 1);
    Pixels p = render(outer);
    EXPECT_EQ(p.drawnCount(), 20 * 20 + 40 * 4);
    EXPECT_TRUE(p.drawn(39, 29));
    EXPECT_FALSE(p.drawn(40, 29));
    EXPECT_FALSE(p.drawn(19, 20));
    EXPECT_TRUE(p.drawn(0, 62));
    EXPECT_FALSE(p.drawn(45, 62));
}

TEST_F(Clipping, TheRegionMovesAndScalesWithItsParents) {
    Node* parent = Node::create();
    parent->setPosition(8, 4);
    parent->setScale(0.5f);
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(0, 0, 64, 32));
    clip->setPosition(16, 16);
    parent->addChild(clip);
    clip->addChild(overflowingChild());
    clip->getChildren()[0]->setPosition(-64, -64);
    clip->getChildren()[0]->setScale(4);
    // In the target: from (8 + 16 × 0.5, 4 + 16 × 0.5) = (16, 12), 32 × 16 pixels.
    Pixels p = render(parent);
    EXPECT_EQ(p.drawnCount(), 32 * 16);
    EXPECT_TRUE(p.drawn(16, 12));
    EXPECT_TRUE(p.drawn(47, 27));
    EXPECT_FALSE(p.drawn(48, 27));
    EXPECT_FALSE(p.drawn(16, 28));

    // A clockwise quarter turn about the clip node's origin swaps the region's sides: moved up to
    // (16, 44) in the target, it covers x 16 … 32, y 12 … 44.
    clip->setPosition(16, 80);
    clip->setRotation(90);
    Pixels turned = render(parent);
    EXPECT_EQ(turned.drawnCount(), 16 * 32);
    EXPECT_TRUE(turned.drawn(16, 12));
    EXPECT_TRUE(turned.drawn(31, 43));
    EXPECT_FALSE(turned.drawn(16, 11));
    EXPECT_FALSE(turned.drawn(32, 43));
}

TEST_F(Clipping, AClippingLayoutClipsItsChildrenToItsSize) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(24, 40));
    layout->setPosition(4, 4);
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(Color3B(10, 200, 10));
    Pixels background = render(layout);
    EXPECT_EQ(background.drawnCount(), 24 * 40);
    EXPECT_EQ(background.at(10, 10)[1], 200);

    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    layout->addChild(overflowingChild());
    layout->getChildren()[0]->setPosition(-10, -10);
    EXPECT_EQ(render(layout).drawnCount(), 58 * 58) << "unclipped, the child covers the target from (0, 0) to (58, 58)";
    layout->setClippingEnabled(true);
    Pixels clipped = render(layout);
    EXPECT_EQ(clipped.drawnCount(), 24 * 40);
    EXPECT_TRUE(clipped.drawn(4, 4));
    EXPECT_FALSE(clipped.drawn(28, 4));
}

TEST_F(Clipping, NineSliceKeepsCornersAndDrawsInOneCall) {
    // 30 × 30, a red border 10 wide around a blue centre; the middle third is the stretchable part.
    Texture2D* texture = uitest::makeTexture(30, 30, Color4B(0, 0, 255, 255), Color4B(255, 0, 0, 255), 10);
    Scale9Sprite* box =
        Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30)));
    ASSERT_NE(box, nullptr);
    box->setAnchorPoint(Vec2::ZERO);
    box->setPreferredSize(Size(60, 40));
    EXPECT_EQ(box->getQuads().size(), 9u);
    Pixels p = render(box);
    EXPECT_EQ(p.drawCalls, 1u);
    EXPECT_EQ(p.drawnCount(), 60 * 40);
    const uint8_t* corner = p.at(5, 5);
    const uint8_t* leftEdge = p.at(5, 20);
    const uint8_t* centre = p.at(30, 20);
    const uint8_t* insideCap = p.at(12, 20);
    EXPECT_GT(corner[0], 200);
    EXPECT_GT(leftEdge[0], 200);
    EXPECT_GT(centre[2], 200);
    EXPECT_GT(insideCap[2], 200) << "the border stays 10 pixels wide";

    // Smaller than its caps: the caps shrink and nothing is left of the centre.
    box->setPreferredSize(Size(10, 10));
    Pixels small = render(box);
    EXPECT_EQ(small.drawnCount(), 100);
    EXPECT_GT(small.at(5, 5)[0], 200);

    // Nine-slice off: the whole image stretched.
    box->setScale9Enabled(false);
    box->setPreferredSize(Size(60, 60));
    EXPECT_EQ(box->getQuads().size(), 1u);
    EXPECT_GT(render(box).at(15, 30)[0], 200) << "the border is stretched to 20 pixels";
}

TEST_F(Clipping, ARotatedSheetFrameLooksAsAPlainSpriteShowsIt) {
    // A 16 × 8 image stored turned a quarter in a 32 × 32 sheet painted with a gradient in both
    // directions, so that any error of orientation shows.
    std::vector<uint8_t> pixels(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* px = &pixels[static_cast<size_t>((y * 32 + x) * 4)];
            px[0] = static_cast<uint8_t>(x * 8);
            px[1] = static_cast<uint8_t>(y * 8);
            px[2] = 100;
            px[3] = 255;
        }
    }
    Texture2D* sheet =
        Texture2D::createWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, 32, 32);
    sheet->setPremultipliedAlpha(true);
    SpriteFrame* frame = SpriteFrame::createWithTexture(sheet, Rect(4, 2, 16, 8), true, Vec2::ZERO, Size(16, 8));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    Scale9Sprite* sliced = Scale9Sprite::createWithSpriteFrame(frame);
    sliced->setScale9Enabled(false);
    for (Node* n : {static_cast<Node*>(sprite), static_cast<Node*>(sliced)}) {
        n->setPosition(32, 32);
        n->setScale(2);
    }
    Pixels a = render(sprite);
    Pixels b = render(sliced);
    EXPECT_EQ(a.drawnCount(), 32 * 16);
    EXPECT_EQ(a.data, b.data);
    // Nine-sliced, the corners of the rotated frame still come from the same texels.
    sliced->setScale9Enabled(true);
    Pixels c = render(sliced);
    EXPECT_EQ(c.drawnCount(), 32 * 16);
    // Drawn at twice its size around (32, 32): x 16 … 48, y 24 … 40.
    for (auto [x, y] : {std::pair{17, 25}, {46, 25}, {17, 38}, {46, 38}}) {
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(c.at(x, y)[k], a.at(x, y)[k], 2) << x << "," << y;
    }
}

TEST_F(Clipping, ImageViewLoadsAFileOutsideTheSheets) {
    std::string dir = test::makeTempDir("imageview");
    Image image;
    std::vector<uint8_t> rgba(20 * 10 * 4, 255);
    image.initWithPixels(20, 10, rgba);
    ASSERT_TRUE(image.saveToPNG(dir + "/picture.png"));
    ImageView* view = ImageView::create(dir + "/picture.png");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentSize(), Size(20, 10));
    view->setAnchorPoint(Vec2::ZERO);
    EXPECT_EQ(render(view).drawnCount(), 200);
    // Given a size, it stretches the image to it.
    view->ignoreContentAdaptWithSize(false);
    view->setContentSize(Size(40, 40));
    EXPECT_EQ(render(view).drawnCount(), 1600);

    ImageView* missing = ImageView::create(dir + "/missing.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getContentSize(), Size::ZERO);
}
