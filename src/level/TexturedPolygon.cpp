#include "level/TexturedPolygon.h"

#include "app/AssetLoading.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "level/Triangulation.h"

namespace {
constexpr const char* kPaperTexture = "Textures/Tileable/paper";
}  // namespace

TexturedPolygon* TexturedPolygon::create(const std::vector<engine::Vec3>& triangles, const std::string& textureFile,
                                         float scale) {
    return engine::createAutoreleased<TexturedPolygon>(triangles, textureFile, scale);
}

TexturedPolygon* TexturedPolygon::createWithUntriangulated(const std::vector<engine::Vec2>& outline,
                                                           const std::string& textureFile, float scale,
                                                           const std::vector<std::vector<engine::Vec2>>& holes) {
    auto* polygon = new TexturedPolygon();
    if (polygon->initWithUntriangulated(outline, textureFile, scale, holes)) {
        polygon->autorelease();
        return polygon;
    }
    delete polygon;
    return nullptr;
}

TexturedPolygon::~TexturedPolygon() {
    if (_texture) _texture->release();
}

const std::vector<TexturedPolygon::Vertex>& TexturedPolygon::getVertices() const {
    static const std::vector<Vertex> none;
    return _mesh ? _mesh->getVertices() : none;
}

bool TexturedPolygon::initWithUntriangulated(const std::vector<engine::Vec2>& outline, const std::string& textureFile,
                                             float scale, const std::vector<std::vector<engine::Vec2>>& holes) {
    return init(triangulate(outline, holes), textureFile, scale);
}

bool TexturedPolygon::init(const std::vector<engine::Vec3>& triangles, const std::string& textureFile, float scale) {
    if (!Node::init()) return false;
    loadTexture(textureFile);
    loadShader();

    const engine::Size size = _texture->getContentSize();
    std::vector<Vertex> vertices;
    vertices.reserve(triangles.size() - triangles.size() % 3);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        for (size_t k = i; k < i + 3; ++k) {
            const engine::Vec3& p = triangles[k];
            vertices.push_back(Vertex{p.x, p.y, engine::Color4B(255, 255, 255, 255), scale * p.x / size.width,
                                      1.f - scale * p.y / size.height});
        }
    }
    // Built once and drawn every frame; uploaded with the stream-draw hint.
    _mesh = engine::Mesh::create(std::move(vertices), {}, engine::Mesh::Usage::STREAM);
    return _mesh != nullptr;
}

bool TexturedPolygon::loadTexture(const std::string& file) {
    engine::Texture2D* texture = loadTextureSafe(file);
    texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    return true;
}

void TexturedPolygon::loadShader() {
    _texture->setTexParameters(
        {engine::Texture2D::LINEAR, engine::Texture2D::LINEAR, engine::Texture2D::REPEAT, engine::Texture2D::REPEAT});
    setGLProgram(
        engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

void TexturedPolygon::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t /*flags*/) {
    if (getVertices().empty()) return;
    // The node's colour and opacity are not applied: the vertex colour is fixed white.
    _drawCommand.init(_globalZOrder, _mesh.get(), _texture->getName(), _glProgram,
                      engine::BlendFunc::ALPHA_PREMULTIPLIED, transform);
    renderer->addCommand(&_drawCommand);
}

engine::SpriteFrame* createPaperSpriteFrame(const engine::Rect& rect, bool rotated, const engine::Vec2& offset,
                                            const engine::Size& untrimmedSize) {
    return engine::SpriteFrame::createWithTexture(loadCompressedTexture(kPaperTexture), rect, rotated, offset,
                                                  untrimmedSize);
}

engine::Sprite* createPaperBackground(const engine::Rect& rect, bool rotated, const engine::Vec2& offset,
                                      const engine::Size& untrimmedSize) {
    return engine::Sprite::createWithSpriteFrame(createPaperSpriteFrame(rect, rotated, offset, untrimmedSize));
}
