#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "support/DrawIntoTarget.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

constexpr int kSize = 64;

using testsupport::solidTexture;

// The square (x0, y0)-(x1, y1) as four corners and two indexed triangles, or six corners without indices.
std::unique_ptr<Mesh> square(float x0, float y0, float x1, float y1, bool indexed) {
    const Color4B white(255, 255, 255, 255);
    const V2F_C4B_T2F a{x0, y0, white, 0, 0}, b{x1, y0, white, 1, 0}, c{x1, y1, white, 1, 1}, d{x0, y1, white, 0, 1};
    if (indexed) return Mesh::create({a, b, c, d}, {0, 1, 2, 0, 2, 3});
    return Mesh::create({a, b, c, a, c, d});
}

// A node that draws one mesh with one texture, as the game's textured polygons do.
class MeshNode : public Node {
public:
    static MeshNode* create(std::unique_ptr<Mesh> mesh, Texture2D* texture) {
        auto* node = createAutoreleased<MeshNode>();
        node->_mesh = std::move(mesh);
        node->_texture = texture;
        texture->retain();
        node->setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
        return node;
    }
    ~MeshNode() override {
        if (_texture) _texture->release();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        _command.init(_globalZOrder, _mesh.get(), _texture->getName(), _glProgram, _blend, transform);
        _command.setLayers(_layers);
        renderer->addCommand(&_command);
    }
    // Drawn with these layers instead of its texture (kept by the caller).
    void setLayers(const MeshLayers* layers) { _layers = layers; }
    void setBlend(const BlendFunc& blend) { _blend = blend; }

private:
    const MeshLayers* _layers = nullptr;
    BlendFunc _blend = BlendFunc::ALPHA_PREMULTIPLIED;
    std::unique_ptr<Mesh> _mesh;
    Texture2D* _texture = nullptr;
    MeshCommand _command;
};

using Drawn = testsupport::TargetPixels;

Drawn drawIntoTarget(Node* node) { return testsupport::drawIntoTarget(node, kSize); }

class MeshTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter: whether the GPU shares vertex array objects (both ways of drawing are tested).
    void SetUp() override {
        ASSERT_TRUE(test::ensureHeadlessGL());
        GLCapabilities::setOverride(GLCapabilities::supportsPVRTC(), GLCapabilities::supportsS3TC(), GetParam(),
                                    GLCapabilities::getMaxTextureSize());
        AutoreleasePool::current().clear();
        _liveBefore = Ref::liveObjects();
    }
    void TearDown() override {
        GLCapabilities::clearOverride();
        AutoreleasePool::current().clear();
        EXPECT_EQ(Ref::liveObjects(), _liveBefore);
    }
    int64_t _liveBefore = 0;
};

}  // namespace

TEST_P(MeshTest, IndexedAndPlainTrianglesFillTheirSquareWithOneDrawCallEach) {
    for (bool indexed : {true, false}) {
        Texture2D* red = solidTexture(255, 0, 0);
        std::unique_ptr<Mesh> mesh = square(8, 8, 40, 24, indexed);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->usesVertexArrayObject(), GetParam());
        EXPECT_EQ(Director::getInstance()->getRenderer()->getBindings().vertexArray, 0u) << "making binds nothing";
        Drawn drawn = drawIntoTarget(MeshNode::create(std::move(mesh), red));
        EXPECT_EQ(drawn.drawCalls, 1u) << indexed;
        EXPECT_EQ(drawn.vertices, 6u) << indexed;
        EXPECT_EQ(drawn.at(20, 16)[0], 255) << indexed;  // inside
        EXPECT_EQ(drawn.at(20, 16)[3], 255) << indexed;
        EXPECT_EQ(drawn.at(4, 16)[3], 0) << indexed;   // left of it
        EXPECT_EQ(drawn.at(20, 30)[3], 0) << indexed;  // above it
        EXPECT_EQ(drawn.after.vertexArray, 0u) << "drawing leaves no vertex array object bound";
        EXPECT_EQ(drawn.after.arrayBuffer, 0u) << "nor a vertex buffer";
        EXPECT_EQ(drawn.after.elementArrayBuffer, 0u) << "nor an index buffer";
        AutoreleasePool::current().clear();
    }
}

TEST_P(MeshTest, MeshesKeepTheirOrderAmongQuadsAndEachDrawsWithItsOwnTexture) {
    // Back to front: a green sprite over the left half, a red mesh over the middle, a blue sprite over the
    // right half, then a second red mesh on top at the right edge.
    Texture2D* red = solidTexture(255, 0, 0);
    Texture2D* green = solidTexture(0, 255, 0);
    Texture2D* blue = solidTexture(0, 0, 255);
    Node* root = Node::create();
    Sprite* left = Sprite::createWithTexture(green);
    left->setScale(4.f);  // 32 x 32
    left->setPosition(16, 32);
    root->addChild(left, 0);
    root->addChild(MeshNode::create(square(16, 16, 48, 48, true), red), 1);
    Sprite* right = Sprite::createWithTexture(blue);
    right->setScale(4.f);
    right->setPosition(48, 32);
    root->addChild(right, 2);
    root->addChild(MeshNode::create(square(56, 0, 64, 64, false), red), 3);
    Drawn drawn = drawIntoTarget(root);
    EXPECT_EQ(drawn.drawCalls, 4u);
    EXPECT_EQ(drawn.vertices, 4u + 6u + 4u + 6u);
    auto colour = [&](int x, int y) {
        const uint8_t* p = drawn.at(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(colour(8, 32), (std::vector<int>{0, 255, 0}));   // the green sprite alone
    EXPECT_EQ(colour(24, 32), (std::vector<int>{255, 0, 0}));  // the mesh over the green sprite
    EXPECT_EQ(colour(40, 32), (std::vector<int>{0, 0, 255}));  // the blue sprite over the mesh
    EXPECT_EQ(colour(60, 32), (std::vector<int>{255, 0, 0}));  // the last mesh over the blue sprite
    EXPECT_EQ(drawn.after.vertexArray, 0u);
}

TEST_P(MeshTest, NeighbouringMeshesOfOneMaterialShareTheSetUpAndStillDrawApart) {
    Texture2D* red = solidTexture(255, 0, 0);
    Texture2D* blue = solidTexture(0, 0, 255);
    Node* root = Node::create();
    root->addChild(MeshNode::create(square(0, 0, 16, 16, true), red));
    root->addChild(MeshNode::create(square(20, 0, 36, 16, false), red));
    root->addChild(MeshNode::create(square(40, 0, 56, 16, true), blue));  // another texture: its own set-up
    Drawn drawn = drawIntoTarget(root);
    EXPECT_EQ(drawn.drawCalls, 3u);
    EXPECT_EQ(drawn.at(8, 8)[0], 255);
    EXPECT_EQ(drawn.at(28, 8)[0], 255);
    EXPECT_EQ(drawn.at(48, 8)[2], 255);
    EXPECT_EQ(drawn.at(48, 8)[0], 0);
    EXPECT_EQ(drawn.at(18, 8)[3], 0);  // the gap between the first two
}

// A white mesh and a coloured one of one material next to each other: the coloured one is drawn in its
// colours (a white mesh over a swatch draws with a program of its own).
TEST_P(MeshTest, WhiteAndColouredNeighbouringMeshesOfOneMaterialEachDrawTheirColours) {
    const Color4B half(128, 128, 128, 255);
    auto greySquare = [&](float x0, float x1) {
        const V2F_C4B_T2F a{x0, 0, half, 0, 0}, b{x1, 0, half, 1, 0}, c{x1, 16, half, 1, 1}, d{x0, 16, half, 0, 1};
        return Mesh::create({a, b, c, a, c, d});
    };
    struct Case {
        const char* name;
        bool whiteFirst;
    } cases[] = {{"white, then coloured", true}, {"coloured, then white", false}};
    for (const Case& c : cases) {
        Texture2D* red = solidTexture(255, 0, 0);
        Node* root = Node::create();
        root->addChild(MeshNode::create(c.whiteFirst ? square(0, 0, 16, 16, GetParam()) : greySquare(0, 16), red));
        root->addChild(MeshNode::create(c.whiteFirst ? greySquare(20, 36) : square(20, 0, 36, 16, GetParam()), red));
        Drawn drawn = drawIntoTarget(root);
        EXPECT_NEAR(drawn.at(8, 8)[0], c.whiteFirst ? 255 : 128, 2) << c.name;
        EXPECT_NEAR(drawn.at(28, 8)[0], c.whiteFirst ? 128 : 255, 2) << c.name;
        AutoreleasePool::current().clear();
    }
}

// A texture whose texels are all alike is known by its colour; a mesh over it draws that colour times
// its vertex colours, exactly as sampling it would.
TEST_P(MeshTest, MeshOverASolidSwatchDrawsTheSwatchTimesItsVertexColours) {
    auto textureOf = [](std::vector<uint8_t> texels, int width) {
        const int height = static_cast<int>(texels.size() / 4) / width;
        Texture2D* texture =
            Texture2D::createWithData(texels.data(), texels.size(), Texture2D::PixelFormat::RGBA8888, width, height);
        texture->setPremultipliedAlpha(true);
        return texture;
    };
    // Premultiplied: half-transparent (200, 100, 60) at alpha 128.
    Texture2D* swatch = textureOf({100, 50, 30, 128, 100, 50, 30, 128, 100, 50, 30, 128, 100, 50, 30, 128}, 2);
    Texture2D* twoColours = textureOf({100, 50, 30, 128, 100, 50, 30, 128, 100, 50, 30, 128, 100, 50, 31, 128}, 2);
    Color4B colour;
    ASSERT_TRUE(Texture2D::uniformColorOf(swatch->getName(), colour));
    EXPECT_EQ(std::vector<int>({colour.r, colour.g, colour.b, colour.a}), std::vector<int>({100, 50, 30, 128}));
    EXPECT_FALSE(Texture2D::uniformColorOf(twoColours->getName(), colour)) << "one texel differs";
    Texture2D* empty = Texture2D::createEmpty(Texture2D::PixelFormat::RGBA8888, 2, 2);
    EXPECT_FALSE(Texture2D::uniformColorOf(empty->getName(), colour)) << "made without data (drawn into later)";

    // Vertex colours: white on the left half, (128, 0, 128, 128) on the right.
    const Color4B white(255, 255, 255, 255), magentaHalf(128, 0, 128, 128);
    std::unique_ptr<Mesh> mesh = Mesh::create({{0, 0, white, 0, 0},
                                               {32, 0, white, 1, 0},
                                               {32, 64, white, 1, 1},
                                               {0, 64, white, 0, 1},
                                               {32, 0, magentaHalf, 0, 0},
                                               {64, 0, magentaHalf, 1, 0},
                                               {64, 64, magentaHalf, 1, 1},
                                               {32, 64, magentaHalf, 0, 1}},
                                              {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->isOpaqueWhite()) << "half of it is coloured";
    Drawn drawn = drawIntoTarget(MeshNode::create(std::move(mesh), swatch));
    EXPECT_EQ(drawn.drawCalls, 1u);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = drawn.at(x, y);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (std::abs(a[i] - b[i]) > 2) return false;
        }
        return true;
    };
    // Premultiplied over a clear target: the swatch, then the swatch × (128, 0, 128, 128) / 255.
    EXPECT_PRED2(near, pixel(16, 32), std::vector<int>({100, 50, 30, 128}));
    EXPECT_PRED2(near, pixel(48, 32), std::vector<int>({50, 0, 15, 64}));
}

// White vertices over a swatch: the swatch is drawn as it is, blended over what lies under it when it
// is translucent and replacing it when it is opaque.
TEST_P(MeshTest, WhiteMeshOverASolidSwatchBlendsOverWhatIsUnderItUnlessTheSwatchIsOpaque) {
    struct Case {
        const char* name;
        std::vector<uint8_t> texel;  // premultiplied
        std::vector<int> expected;   // over opaque (0, 0, 200)
    } cases[] = {{"translucent", {100, 50, 30, 128}, {100, 50, 30 + 99, 255}},
                 {"opaque", {10, 220, 40, 255}, {10, 220, 40, 255}},
                 {"clear", {0, 0, 0, 0}, {0, 0, 200, 255}}};
    for (const Case& c : cases) {
        std::vector<uint8_t> texels;
        for (int i = 0; i < 4; ++i) texels.insert(texels.end(), c.texel.begin(), c.texel.end());
        Texture2D* swatch =
            Texture2D::createWithData(texels.data(), texels.size(), Texture2D::PixelFormat::RGBA8888, 2, 2);
        swatch->setPremultipliedAlpha(true);
        Node* root = Node::create();
        Sprite* under = Sprite::createWithTexture(solidTexture(0, 0, 200));
        under->setBlendFunc(BlendFunc::DISABLE);
        under->setScale(8.f);
        under->setPosition(32, 32);
        root->addChild(under);
        std::unique_ptr<Mesh> mesh = square(0, 0, 32, 64, GetParam());
        ASSERT_TRUE(mesh->isOpaqueWhite());
        root->addChild(MeshNode::create(std::move(mesh), swatch));
        Drawn drawn = drawIntoTarget(root);
        const uint8_t* p = drawn.at(16, 32);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(p[k], c.expected[static_cast<size_t>(k)], 2) << c.name << " " << k;
        const uint8_t* beside = drawn.at(48, 32);
        EXPECT_EQ(std::vector<int>({beside[0], beside[1], beside[2], beside[3]}), std::vector<int>({0, 0, 200, 255}))
            << c.name << ": beside the mesh";
        AutoreleasePool::current().clear();
    }
}

// A mesh drawn with layers: texture coordinates from the position through the matrices, the second
// texture laid over the first and both under the tint (all premultiplied); the next mesh of the same
// material is set up with its own texture and program again.
TEST_P(MeshTest, MeshWithLayersDrawsItsTexturesUnderTheTintAndTheNextMeshItsOwnTexture) {
    // Left half red, right half green; a half-transparent blue over it.
    std::vector<uint8_t> halves(8 * 8 * 4), over(8 * 8 * 4);
    for (size_t i = 0; i < 64; ++i) {
        const bool left = i % 8 < 4;
        halves[i * 4] = left ? 255 : 0;
        halves[i * 4 + 1] = left ? 0 : 255;
        halves[i * 4 + 3] = 255;
        over[i * 4 + 2] = 128;
        over[i * 4 + 3] = 128;
    }
    Texture2D* under = Texture2D::createWithData(halves.data(), halves.size(), Texture2D::PixelFormat::RGBA8888, 8, 8);
    Texture2D* glaze = Texture2D::createWithData(over.data(), over.size(), Texture2D::PixelFormat::RGBA8888, 8, 8);
    under->setTexParameters(
        {Texture2D::NEAREST, Texture2D::NEAREST, Texture2D::CLAMP_TO_EDGE, Texture2D::CLAMP_TO_EDGE});
    glaze->setTexParameters(
        {Texture2D::NEAREST, Texture2D::NEAREST, Texture2D::CLAMP_TO_EDGE, Texture2D::CLAMP_TO_EDGE});
    Texture2D* red = solidTexture(255, 0, 0);
    // The square 8 ... 56 onto the textures' 0 ... 1.
    Mat4 map;
    map.m[0] = map.m[5] = 1.f / 48.f;
    map.m[12] = map.m[13] = -8.f / 48.f;
    for (const bool layered : {false, true}) {
        SCOPED_TRACE(layered ? "two textures" : "one texture");
        MeshLayers layers;
        layers.texture = under->getName();
        layers.textureMatrix = map;
        layers.overTexture = layered ? glaze->getName() : 0;
        layers.overTextureMatrix = map;
        layers.tint = Color4F(0.2f, 0.2f, 0.2f, 0.5f);
        Node* root = Node::create();
        MeshNode* mapped = MeshNode::create(square(8, 8, 56, 56, false), red);
        mapped->setLayers(&layers);
        mapped->setBlend(BlendFunc::DISABLE);
        MeshNode* plain = MeshNode::create(square(0, 0, 6, 6, false), red);  // the same material, no layers
        plain->setBlend(BlendFunc::DISABLE);
        root->addChild(mapped);
        root->addChild(plain);
        Drawn drawn = drawIntoTarget(root);
        // tint + (1 - tint alpha) x (over + (1 - over alpha) x under)
        const float overAlpha = layered ? 128.f / 255.f : 0.f;
        auto expect = [&](int x, int y, float r, float g, float b) {
            const float k = 1.f - overAlpha;
            const float want[3] = {0.2f + 0.5f * r * k, 0.2f + 0.5f * g * k, 0.2f + 0.5f * (b * k + overAlpha)};
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(drawn.at(x, y)[ch], want[ch] * 255.f, 2.f) << x << "," << y << " channel " << ch;
            EXPECT_EQ(drawn.at(x, y)[3], 255) << "opaque";
        };
        expect(16, 32, 1.f, 0.f, 0.f);
        expect(48, 20, 0.f, 1.f, 0.f);
        EXPECT_EQ(drawn.at(3, 3)[0], 255) << "the plain mesh draws its own texture";
        EXPECT_EQ(drawn.at(3, 3)[1], 0);
        EXPECT_EQ(drawn.at(3, 3)[2], 0);
        EXPECT_EQ(drawn.at(60, 60)[3], 0) << "nothing outside the meshes";
    }
}

TEST_P(MeshTest, IndicesPastTheVerticesMakeNoMesh) {
    const Color4B white(255, 255, 255, 255);
    EXPECT_EQ(Mesh::create({V2F_C4B_T2F{0, 0, white, 0, 0}}, {0, 0, 1}), nullptr);
    std::vector<V2F_C4B_T2F> many(65537);
    EXPECT_EQ(Mesh::create(many, {0, 1, 2}), nullptr);  // 16-bit indices cannot reach every vertex
    EXPECT_NE(Mesh::create(many), nullptr);             // plain triangles can
    std::unique_ptr<Mesh> empty = Mesh::create({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getDrawnVertexCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(VertexArrayObjects, MeshTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return test.param ? "WithVertexArrayObjects" : "WithoutVertexArrayObjects";
                         });
