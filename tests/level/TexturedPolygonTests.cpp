/*
 * Checks a textured surface from its vertex data through to drawn pixels. Some tests build it from
 * finished triangles and read coordinates, texture settings and counts; others build it from an
 * outline with holes and draw it into a 64 x 64 target. The fixture puts a white texture into the
 * shared cache before each test and takes back the capability override after it. The last two
 * tests share one large surface: the first compares the vertex ranges picked by a visit with a
 * plain bounds test, the second compares the pixels with the known hole grid.
 */
#include "level/TexturedPolygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/AssetLoading.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "level/LevelFixture.h"
#include "support/DrawIntoTarget.h"

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr const char* kTexture256 = "Test/texture256.png";

class TexturedPolygonTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        auto* cache = engine::Director::getInstance()->getTextureCache();
        // The cache belongs to the director, so the texture may still be there from an earlier
        // test; it is added under its key just when the lookup finds nothing.
        if (!cache->getTextureForKey(kTexture256)) {
            std::vector<uint8_t> pixels(256 * 256 * 4, 255);
            engine::Texture2D* texture = engine::Texture2D::createWithData(
                pixels.data(), pixels.size(), engine::Texture2D::PixelFormat::RGBA8888, 256, 256);
            cache->addTexture(texture, kTexture256);
        }
    }
    void TearDown() override {
        // Done here rather than at the end of a test body, so that an override is also taken back
        // when a failed ASSERT leaves the test early.
        engine::GLCapabilities::clearOverride();
        LevelFixture::TearDown();
    }

    static unsigned boundVertexArray() {
        return engine::Director::getInstance()->getRenderer()->getBindings().vertexArray;
    }

    // Draws `node` into a 64 x 64 target (one unit per pixel) and returns its RGBA pixels, rows from the bottom.
    static std::vector<uint8_t> renderIntoTarget(engine::Node* node, unsigned* drawCalls = nullptr,
                                                 unsigned* vertices = nullptr) {
        testsupport::TargetPixels drawn = testsupport::drawIntoTarget(node, 64);
        if (drawCalls) *drawCalls = drawn.drawCalls;
        if (vertices) *vertices = drawn.vertices;
        // A member of a local object is not moved on return by itself; without std::move the pixel
        // buffer would be copied.
        return std::move(drawn.data);
    }
    // Four bytes a pixel, 64 pixels a row: pixel (12, 12) starts at byte (12 * 64 + 12) * 4 =
    // 3120. Nothing checks the range, so x and y must stay within 0..63.
    static const uint8_t* pixel(const std::vector<uint8_t>& pixels, int x, int y) {
        return &pixels[static_cast<size_t>((y * 64 + x) * 4)];
    }
};

TEST_F(TexturedPolygonTest, TextureCoordinatesFollowTheWorldPosition) {
    const std::vector<Vec3> triangle{{0, 0, 0}, {512, 256, 0}, {0, 256, 0}};
    struct Case {
        float scale, u, v;
    };
    // The expected values follow u = x * scale / 256 and v = 1 - y * scale / 256. For the point
    // (512, 256), scale 1 gives u = 2, v = 0 and scale 2 gives u = 4, v = -1. The point at the
    // origin keeps (0, 1) at either scale.
    for (Case c : {Case{1, 2, 0}, Case{2, 4, -1}}) {
        TexturedPolygon* polygon = TexturedPolygon::create(triangle, kTexture256, c.scale);
        ASSERT_NE(polygon, nullptr);
        const auto& vertices = polygon->getVertices();
        ASSERT_EQ(vertices.size(), 3u);
        EXPECT_FLOAT_EQ(vertices[1].u, c.u) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(vertices[1].v, c.v) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(vertices[0].u, 0);
        EXPECT_FLOAT_EQ(vertices[0].v, 1);
        EXPECT_EQ(vertices[1].x, 512.f);
        EXPECT_EQ(vertices[1].y, 256.f);
        EXPECT_EQ(vertices[1].color, engine::Color4B(255, 255, 255, 255));
    }
}

TEST_F(TexturedPolygonTest, TextureRepeats) {
    TexturedPolygon* polygon = TexturedPolygon::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, kTexture256, 1);
    const auto& params = polygon->getTexture()->getTexParameters();
    // Surfaces reach coordinates outside 0..1, such as u = 4 and v = -1 above; without repeat
    // wrapping the edge texels would be smeared across them.
    EXPECT_EQ(params.wrapS, engine::Texture2D::REPEAT);
    EXPECT_EQ(params.wrapT, engine::Texture2D::REPEAT);
    EXPECT_EQ(params.minFilter, engine::Texture2D::LINEAR);
    EXPECT_EQ(params.magFilter, engine::Texture2D::LINEAR);
    EXPECT_NE(polygon->getGLProgram(), nullptr);
}

TEST_F(TexturedPolygonTest, IncompleteTrianglesAreDropped) {
    // Four points: the first three make a triangle, and the fourth is left over.
    TexturedPolygon* polygon = TexturedPolygon::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}}, kTexture256, 1);
    EXPECT_EQ(polygon->getTriangleCount(), 1u);
}

TEST_F(TexturedPolygonTest, DrawsTheSurfaceWithItsHolesInOneCall) {
    for (bool vao : {true, false}) {
        // Set before the polygon is built, as the polygon is asked straight afterwards whether it
        // uses a vertex array object. Both rounds must give the same pixels.
        engine::GLCapabilities::setOverride(false, false, vao, 2048);
        // 8..56 square with a 24..40 hole, in the white solid texture.
        TexturedPolygon* polygon = TexturedPolygon::createWithUntriangulated(
            {{8, 8}, {56, 8}, {56, 56}, {8, 56}}, "Textures/Tileable/solid/white.png", 1,
            {{{24, 24}, {40, 24}, {40, 40}, {24, 40}}});
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->usesVertexArrayObject(), vao && engine::GLCapabilities::supportsShareableVAO());
        // A vertex array object left bound would take up the attribute and index buffer changes of
        // whatever is set up next.
        EXPECT_EQ(boundVertexArray(), 0u) << "building leaves no vertex array object bound";
        unsigned drawCalls = 0, vertices = 0;
        std::vector<uint8_t> pixels = renderIntoTarget(polygon, &drawCalls, &vertices);
        EXPECT_EQ(boundVertexArray(), 0u) << "drawing leaves no vertex array object bound";
        EXPECT_EQ(drawCalls, 1u);
        EXPECT_EQ(vertices, polygon->getVertices().size());
        // Byte 0 is red and byte 3 is alpha. The centre of pixel 12 is at 12.5, between the outer
        // edge at 8 and the hole at 24; pixel 32 falls inside the hole, and pixel 2 outside the
        // square.
        EXPECT_EQ(pixel(pixels, 12, 12)[0], 255) << "surface, vao " << vao;
        EXPECT_EQ(pixel(pixels, 12, 12)[3], 255);
        EXPECT_EQ(pixel(pixels, 32, 32)[3], 0) << "hole, vao " << vao;
        EXPECT_EQ(pixel(pixels, 2, 2)[3], 0) << "outside, vao " << vao;
    }
}

TEST_F(TexturedPolygonTest, EmptyPolygonDrawsNothing) {
    TexturedPolygon* polygon = TexturedPolygon::createWithUntriangulated({{0, 0}, {10, 0}}, kTexture256, 1, {});
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->getTriangleCount(), 0u);
    // Starts at 1 so that the 0 expected below has to come from the drawing.
    unsigned drawCalls = 1;
    renderIntoTarget(polygon, &drawCalls);
    EXPECT_EQ(drawCalls, 0u);
}

TEST_F(TexturedPolygonTest, MissingTextureFallsBackToTheErrorTexture) {
    TexturedPolygon* polygon = TexturedPolygon::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "Textures/none.png", 1);
    ASSERT_NE(polygon, nullptr);
    ASSERT_NE(polygon->getTexture(), nullptr);
    EXPECT_FALSE(engine::shownMessageBoxes().empty());
}

TEST_F(TexturedPolygonTest, PaperPanelsCutTheirRectangleOutOfThePaper) {
    engine::SpriteFrame* frame =
        createPaperSpriteFrame(engine::Rect(10, 10, 420, 420), false, Vec2(0, 0), engine::Size(440, 440));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getRect(), engine::Rect(10, 10, 420, 420));
    EXPECT_EQ(frame->getOriginalSize(), engine::Size(440, 440));
    EXPECT_FALSE(frame->isRotated());
    EXPECT_EQ(frame->getTexture(), loadCompressedTexture("Textures/Tileable/paper"));
    engine::Sprite* panel =
        createPaperBackground(engine::Rect(10, 10, 420, 420), false, Vec2(0, 0), engine::Size(440, 440));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTexture(), frame->getTexture());
    // The panel takes the original size, not that of the cut rectangle: 420 plus a margin of 10 on
    // either side is 440.
    EXPECT_EQ(panel->getContentSize(), engine::Size(440, 440));
}

}  // namespace

// A surface spread over many cells: a 4000 x 3000 rectangle with a grid of square holes, its lower left
// corner at `origin`.
TexturedPolygon* spreadSurface(Vec2 origin = Vec2(0, 0)) {
    // 13 columns (x = 100 to 3700) by 10 rows (y = 100 to 2800) make 130 holes of 120 x 90. The
    // gaps of 180 and 210 keep them from touching, and the last ones end at 3820 and 2890, inside
    // the rectangle.
    std::vector<std::vector<Vec2>> holes;
    for (float x = 100; x < 3900; x += 300) {
        for (float y = 100; y < 2900; y += 300) {
            holes.push_back({origin + Vec2(x, y), origin + Vec2(x + 120, y), origin + Vec2(x + 120, y + 90),
                             origin + Vec2(x, y + 90)});
        }
    }
    return TexturedPolygon::createWithUntriangulated(
        {origin, origin + Vec2(4000, 0), origin + Vec2(4000, 3000), origin + Vec2(0, 3000)}, kTexture256, 1, holes);
}

TEST_F(TexturedPolygonTest, CullingSendsEveryTriangleInViewAndLeavesTheFarOnesOut) {
    // The same surface on both sides of the origin: cells of negative rows and columns.
    for (const Vec2 origin : {Vec2(0, 0), Vec2(-2100, -1700)}) {
        TexturedPolygon* polygon = spreadSurface(origin);
        ASSERT_NE(polygon, nullptr);
        const auto& vertices = polygon->getVertices();
        // The outline and holes have 4 + 130 * 4 = 524 points, which alone make 524 + 2 * 130 - 2
        // = 782 triangles.
        ASSERT_GT(polygon->getTriangleCount(), 500u);
        engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
        const engine::Mat4 rotated =
            engine::Mat4::translation(300, -200) * engine::Mat4::rotationZ(0.6f) * engine::Mat4::scaling(0.8f, 0.8f);
        // The view is in the coordinates that the transform leads to, not in those of the surface.
        // The sliver runs from x = 1023.5 to 1024.5, so triangles on both sides of 1024 are
        // needed.
        struct Case {
            const char* name;
            engine::Mat4 transform;
            engine::Rect view;
        } cases[] = {{"a corner", engine::Mat4::IDENTITY, engine::Rect(-500, -400, 1280, 720)},
                     {"the middle", engine::Mat4::IDENTITY, engine::Rect(1500, 1100, 1280, 720)},
                     {"a sliver on a cell edge", engine::Mat4::IDENTITY, engine::Rect(1023.5f, 0, 1, 3000)},
                     {"rotated and zoomed out", rotated, engine::Rect(0, 0, 1280, 720)}};
        for (const Case& c : cases) {
            // Nothing is rendered: the ranges are read as the visit left them. The area is popped
            // before the first ASSERT, so a failure cannot leave it pushed for later tests.
            renderer->pushVisitArea(c.view);
            polygon->visit(renderer, c.transform, engine::Node::FLAGS_TRANSFORM_DIRTY);
            renderer->popVisitArea();
            renderer->clean();
            const auto& ranges = polygon->getDrawnRanges();
            ASSERT_FALSE(ranges.empty()) << c.name << ": only part of the surface is in view";
            size_t sent = 0;
            for (const auto& r : ranges) sent += r.end - r.begin;
            // Without this limit, sending the whole surface would pass the check below.
            EXPECT_LT(sent, vertices.size() / 2) << c.name;
            for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
                // In view: the bounds of the triangle on the screen meet the view.
                float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
                for (size_t k = t; k < t + 3; ++k) {
                    const Vec2 p = c.transform.transformPoint(Vec2(vertices[k].x, vertices[k].y));
                    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
                }
                // The comparisons are strict, so a triangle that just touches the view counts as
                // in view. So does one whose bounds meet the view though its own area misses it;
                // culling may send too much here, but not too little.
                if (maxX < c.view.getMinX() || minX > c.view.getMaxX() || maxY < c.view.getMinY() ||
                    minY > c.view.getMaxY())
                    continue;
                const bool drawn = std::any_of(ranges.begin(), ranges.end(), [&](const engine::VertexRange& r) {
                    // The end is exclusive and a triangle must lie whole in one range: for t = 6,
                    // a range has to begin at 6 or before and end at 9 or after.
                    return r.begin <= t && t + 3 <= r.end;
                });
                EXPECT_TRUE(drawn) << c.name << ": triangle " << t / 3 << " in view but not sent";
            }
        }
    }
}

TEST_F(TexturedPolygonTest, CulledSurfaceDrawsEveryPixelInViewInOneCall) {
    // 15 units a pixel: the 64 x 64 target shows the bottom-left corner of the surface only, and no
    // pixel centre lies on an edge.
    TexturedPolygon* polygon = spreadSurface();
    polygon->setScale(1.f / 15.f);
    testsupport::TargetPixels drawn = testsupport::drawIntoTarget(polygon, 64);
    EXPECT_EQ(drawn.drawCalls, 1u);
    // The target shows 960 x 960 units, about 8% of the surface; a third leaves room for triangles
    // that reach past the view.
    EXPECT_LT(drawn.vertices, polygon->getVertices().size() / 3);
    // Repeats the hole grid of spreadSurface for an origin of (0, 0); the two must be changed
    // together.
    auto inHole = [](float x, float y) {
        for (float hx = 100; hx < 3900; hx += 300) {
            for (float hy = 100; hy < 2900; hy += 300) {
                if (x > hx && x < hx + 120 && y > hy && y < hy + 90) return true;
            }
        }
        return false;
    };
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Pixel 7 has its centre at 7.5 * 15 = 112.5, inside the first hole in both
            // directions, while pixel 6 at 97.5 is still on the surface. Centres end in .5 and
            // edges are whole numbers, so they cannot meet.
            const float wx = (static_cast<float>(x) + 0.5f) * 15.f, wy = (static_cast<float>(y) + 0.5f) * 15.f;
            ASSERT_EQ(drawn.drawn(x, y), !inHole(wx, wy)) << "pixel " << x << ", " << y;
        }
    }
}
