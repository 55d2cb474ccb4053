#include "level/TexturedPolygon.h"

#include <gtest/gtest.h>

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
        if (!cache->getTextureForKey(kTexture256)) {
            std::vector<uint8_t> pixels(256 * 256 * 4, 255);
            engine::Texture2D* texture = engine::Texture2D::createWithData(
                pixels.data(), pixels.size(), engine::Texture2D::PixelFormat::RGBA8888, 256, 256);
            cache->addTexture(texture, kTexture256);
        }
    }
    void TearDown() override {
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
        return std::move(drawn.data);
    }
    static const uint8_t* pixel(const std::vector<uint8_t>& pixels, int x, int y) {
        return &pixels[static_cast<size_t>((y * 64 + x) * 4)];
    }
};

TEST_F(TexturedPolygonTest, TextureCoordinatesFollowTheWorldPosition) {
    const std::vector<Vec3> triangle{{0, 0, 0}, {512, 256, 0}, {0, 256, 0}};
    struct Case {
        float scale, u, v;
    };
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
    EXPECT_EQ(params.wrapS, engine::Texture2D::REPEAT);
    EXPECT_EQ(params.wrapT, engine::Texture2D::REPEAT);
    EXPECT_EQ(params.minFilter, engine::Texture2D::LINEAR);
    EXPECT_EQ(params.magFilter, engine::Texture2D::LINEAR);
    EXPECT_NE(polygon->getGLProgram(), nullptr);
}

TEST_F(TexturedPolygonTest, IncompleteTrianglesAreDropped) {
    TexturedPolygon* polygon = TexturedPolygon::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}}, kTexture256, 1);
    EXPECT_EQ(polygon->getTriangleCount(), 1u);
}

TEST_F(TexturedPolygonTest, DrawsTheSurfaceWithItsHolesInOneCall) {
    for (bool vao : {true, false}) {
        engine::GLCapabilities::setOverride(false, false, vao, 2048);
        // 8..56 square with a 24..40 hole, in the white solid texture.
        TexturedPolygon* polygon = TexturedPolygon::createWithUntriangulated(
            {{8, 8}, {56, 8}, {56, 56}, {8, 56}}, "Textures/Tileable/solid/white.png", 1,
            {{{24, 24}, {40, 24}, {40, 40}, {24, 40}}});
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->usesVertexArrayObject(), vao && engine::GLCapabilities::supportsShareableVAO());
        EXPECT_EQ(boundVertexArray(), 0u) << "building leaves no vertex array object bound";
        unsigned drawCalls = 0, vertices = 0;
        std::vector<uint8_t> pixels = renderIntoTarget(polygon, &drawCalls, &vertices);
        EXPECT_EQ(boundVertexArray(), 0u) << "drawing leaves no vertex array object bound";
        EXPECT_EQ(drawCalls, 1u);
        EXPECT_EQ(vertices, polygon->getVertices().size());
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
    EXPECT_EQ(panel->getContentSize(), engine::Size(440, 440));
}

}  // namespace
