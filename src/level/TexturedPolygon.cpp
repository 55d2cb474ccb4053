#include "level/TexturedPolygon.h"

#include <cstddef>

#include "app/AssetLoading.h"
#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "level/Triangulation.h"

static_assert(sizeof(TexturedPolygon::Vertex) == 20, "the vertex buffer layout is 20 bytes");
static_assert(offsetof(TexturedPolygon::Vertex, color) == 8);
static_assert(offsetof(TexturedPolygon::Vertex, u) == 12);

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
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_vao && engine::gl::deleteVertexArrays) engine::gl::deleteVertexArrays(1, &_vao);
    if (_texture) _texture->release();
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
    _vertices.clear();
    _vertices.reserve(triangles.size() - triangles.size() % 3);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        for (size_t k = i; k < i + 3; ++k) {
            const engine::Vec3& p = triangles[k];
            _vertices.push_back(Vertex{p.x, p.y, engine::Color4B(255, 255, 255, 255), scale * p.x / size.width,
                                       1.f - scale * p.y / size.height});
        }
    }

    if (engine::GLCapabilities::supportsShareableVAO() && engine::gl::genVertexArrays) {
        engine::gl::genVertexArrays(1, &_vao);
        engine::gl::bindVertexArray(_vao);
    }
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)), _vertices.data(),
                 GL_STREAM_DRAW);
    if (_vao) {
        // Recorded in the vertex array object; without one, onDraw sets the attributes every time.
        glEnableVertexAttribArray(engine::GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(engine::GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(engine::GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexAttributes();
        // Nothing after us may record its own attribute setup into this object.
        engine::gl::bindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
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

void TexturedPolygon::setVertexAttributes() const {
    constexpr GLsizei stride = sizeof(Vertex);
    glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
}

void TexturedPolygon::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    if (_vertices.empty()) return;
    _drawCommand.init(_globalZOrder);
    _drawCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_drawCommand);
}

void TexturedPolygon::onDraw(const engine::Mat4& transform, uint32_t /*flags*/) {
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    if (_glProgram) {
        _glProgram->use();
        _glProgram->setUniformsForBuiltins(renderer->getProjection(), transform);
    }
    engine::glstate::blendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
    engine::glstate::bindTexture2D(_texture->getName());
    if (_vao) {
        engine::gl::bindVertexArray(_vao);
    } else {
        engine::glstate::enableVertexAttribs(engine::glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        setVertexAttributes();
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_vertices.size()));
    if (_vao) engine::gl::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<unsigned>(_vertices.size()));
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
