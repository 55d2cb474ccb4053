/*
 * Builds and submits a textured quad for a node. The factories and init methods end up in
 * setTexture and setTextureRect or setSpriteFrame, which store the texture, rectangle and offset
 * and then rebuild the cached _quad in three independent parts: texture coordinates, vertices and
 * colours. Setters that change an input must call the matching update method, because draw() sends
 * the cached quad as it stands. The texture has to be set before the coordinates are computed, as
 * they are divided by its pixel size.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

Sprite* Sprite::create() { return createAutoreleased<Sprite>(); }

// The factories return an autoreleased sprite, which the caller must retain or add to a parent to
// keep, or null when loading fails.
Sprite* Sprite::create(const std::string& filename) {
    auto* s = new Sprite();
    if (s->initWithFile(filename)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    auto* s = new Sprite();
    if (s->initWithFile(filename, rect)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* s = new Sprite();
    if (s->initWithTexture(texture)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* s = new Sprite();
    if (s->initWithTexture(texture, rect, rotated)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* s = new Sprite();
    // The null test comes first, so a missing frame ends in the delete below and a null result.
    if (frame && s->initWithSpriteFrame(frame)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        log("Sprite: no sprite frame named \"%s\"", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

// With no texture, setTexture substitutes the renderer's white one; the empty rectangle gives a
// sprite of zero size until setTextureRect is called.
bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect = texture ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _flippedX = _flippedY = false;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setTexture(texture);
    // Passing the rectangle's own size as the untrimmed size means no margin around the picture.
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    bool ok = initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated());
    // initWithTexture has set the anchor, shader and a content size equal to the trimmed
    // rectangle; this replaces that size with the frame's original one and adds its offset.
    setSpriteFrame(frame);
    return ok;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        log("Sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

Sprite::~Sprite() {
    if (_texture) _texture->release();
}

// Swaps the texture but leaves rectangle and texture coordinates alone, so a texture of another
// size needs setTextureRect afterwards. A real change also resets the blend function, so a custom
// setBlendFunc has to follow this call; setting the same texture again keeps it.
void Sprite::setTexture(Texture2D* texture) {
    if (!texture) texture = Director::getInstance()->getRenderer()->getWhiteTexture();
    if (texture == _texture) return;
    // The new texture is retained before the old one is released, so the swap cannot drop an
    // object still needed.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _blendFunc = (_texture && _texture->hasPremultipliedAlpha()) ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                 : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Vertex colours depend on whether the texture is premultiplied, so they are redone with it.
    updateColor();
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    _rect = rect;
    updateTexCoords();
    updateVertices();
    updateColor();
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Stored before updateVertices, which reads it; likewise the texture is set before
    // updateTexCoords.
    _unflippedOffset = frame->getOffset();
    setTexture(frame->getTexture());
    _rectRotated = frame->isRotated();
    setContentSize(frame->getOriginalSize());
    _rect = frame->getRect();
    updateTexCoords();
    updateVertices();
    updateColor();
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    // An unknown name leaves the sprite showing what it showed before.
    if (!frame) {
        log("Sprite: no sprite frame named \"%s\"", name.c_str());
        return;
    }
    setSpriteFrame(frame);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // The content size goes in as the original size, so passing the frame to setSpriteFrame gives
    // the same placement again.
    return SpriteFrame::createWithTexture(_texture, _rect, _rectRotated, _unflippedOffset, _contentSize);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    // Compares texture and rectangle only; frames that differ just in offset or rotation count as
    // the same.
    return frame && frame->getTexture() == _texture && frame->getRect().equals(_rect);
}

void Sprite::setFlippedX(bool flipped) {
    if (_flippedX == flipped) return;
    _flippedX = flipped;
    // Flipping mirrors the picture through the texture coordinates and the trim offset through the
    // vertices, so both are rebuilt.
    updateTexCoords();
    updateVertices();
}

void Sprite::setFlippedY(bool flipped) {
    if (_flippedY == flipped) return;
    _flippedY = flipped;
    updateTexCoords();
    updateVertices();
}

void Sprite::updateTexCoords() {
    if (!_texture) return;
    float atlasW = static_cast<float>(_texture->getPixelsWide());
    float atlasH = static_cast<float>(_texture->getPixelsHigh());
    float left, right, top, bottom;
    // A rotated frame keeps its upright size in _rect but lies on its side in the atlas, so height
    // runs along u and width along v. In a 100 x 100 atlas, a 30 x 40 rectangle at (10, 20) covers
    // u 0.1 to 0.5 and v 0.2 to 0.5.
    if (_rectRotated) {
        left = _rect.origin.x / atlasW;
        right = (_rect.origin.x + _rect.size.height) / atlasW;
        top = _rect.origin.y / atlasH;
        bottom = (_rect.origin.y + _rect.size.width) / atlasH;
        // The sprite's x axis runs along v here, so a horizontal flip swaps top and bottom, the
        // reverse of the upright case.
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.u = left;
        _quad.bl.v = top;
        _quad.br.u = left;
        _quad.br.v = bottom;
        _quad.tl.u = right;
        _quad.tl.v = top;
        _quad.tr.u = right;
        _quad.tr.v = bottom;
    } else {
        // v grows from the texture's first row, taken as the picture's top, so the lower corners
        // get the larger v.
        left = _rect.origin.x / atlasW;
        right = (_rect.origin.x + _rect.size.width) / atlasW;
        top = _rect.origin.y / atlasH;
        bottom = (_rect.origin.y + _rect.size.height) / atlasH;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        _quad.bl.u = left;
        _quad.bl.v = bottom;
        _quad.br.u = right;
        _quad.br.v = bottom;
        _quad.tl.u = left;
        _quad.tl.v = top;
        _quad.tr.u = right;
        _quad.tr.v = top;
    }
}

void Sprite::updateVertices() {
    // The trimmed rectangle sits inside the untrimmed content at its offset.
    Vec2 offset = _unflippedOffset;
    if (_flippedX) offset.x = -offset.x;
    if (_flippedY) offset.y = -offset.y;
    // For content of 100 x 80, a 60 x 40 rectangle and offset (5, -10), the quad spans x 25 to 85
    // and y 10 to 50; flipped in x, the offset becomes -5 and x spans 15 to 75.
    float x1 = (_contentSize.width - _rect.size.width) * 0.5f + offset.x;
    float y1 = (_contentSize.height - _rect.size.height) * 0.5f + offset.y;
    float x2 = x1 + _rect.size.width;
    float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::updateColor() {
    Color4B c(_displayedColor, _displayedOpacity);
    if (_texture && _texture->hasPremultipliedAlpha()) {
        // Premultiplied textures need the tint scaled by opacity as well: a channel of 200 at
        // opacity 128 becomes 100. The product is computed as int, so it does not overflow a byte.
        c.r = static_cast<uint8_t>(c.r * _displayedOpacity / 255);
        c.g = static_cast<uint8_t>(c.g * _displayedOpacity / 255);
        c.b = static_cast<uint8_t>(c.b * _displayedOpacity / 255);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = c;
}

void Sprite::setOpacity(uint8_t opacity) {
    // The base class goes first, because updateColor reads the displayed values it maintains.
    Node::setOpacity(opacity);
    updateColor();
}

void Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    updateColor();
}

// Reached when a parent's opacity changes; without the override the quad would keep its old
// colours.
void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    updateColor();
}

void Sprite::setCornerCut(float fraction) {
    // Beyond half a side the cuts would overlap; at exactly 0.5 the octagon shrinks to a diamond.
    // The buffer is made once and kept if the cut goes back to 0.
    _cornerCut = clampValue(fraction, 0.f, 0.5f);
    if (_cornerCut > 0.f && !_octagon) _octagon = std::make_unique<std::array<V3F_C4B_T2F_Quad, 3>>();
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_texture) return;
    (void)flags;
    // The test is cheap next to a draw; doing it every visit keeps it right across render targets.
    _insideBounds = !_cullingEnabled || renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds) return;
    if (_cornerCut > 0.f) {
        // A point of the quad at (s, t), 0..1 from its bottom-left corner: position and texture
        // coordinates are affine across it.
        auto at = [this](float s, float t) {
            auto mix = [](const V3F_C4B_T2F& a, const V3F_C4B_T2F& b, float f) {
                // Starting from a copy of a carries its colour over unmixed, which suffices
                // because updateColor gives all four corners the same colour.
                V3F_C4B_T2F v = a;
                v.vertices = Vec3(a.vertices.x + (b.vertices.x - a.vertices.x) * f,
                                  a.vertices.y + (b.vertices.y - a.vertices.y) * f,
                                  a.vertices.z + (b.vertices.z - a.vertices.z) * f);
                v.u = a.u + (b.u - a.u) * f;
                v.v = a.v + (b.v - a.v) * f;
                return v;
            };
            // Mixes along the bottom and top edges by s, then between those two points by t.
            return mix(mix(_quad.bl, _quad.br, s), mix(_quad.tl, _quad.tr, s), t);
        };
        // The four corner triangles removed make up 2 * c * c of the area: a cut of 0.25 saves
        // 12.5 %.
        const float c = _cornerCut, d = 1.f - _cornerCut;
        // Counter-clockwise from the bottom edge, then zigzagged into three quads (tl, bl, tr, br make the
        // triangles tl-bl-tr and tr-bl-br): 0 1 7 2, 7 2 6 3, 6 3 5 4.
        const V3F_C4B_T2F p[8] = {at(c, 0), at(d, 0), at(1, c), at(1, d), at(d, 1), at(c, 1), at(0, d), at(0, c)};
        auto& o = *_octagon;
        o[0] = {p[0], p[1], p[7], p[2]};
        o[1] = {p[7], p[2], p[6], p[3]};
        o[2] = {p[6], p[3], p[5], p[4]};
        _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgram(), _blendFunc, o.data(), o.size(),
                          transform);
    } else {
        _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgram(), _blendFunc, &_quad, 1, transform);
    }
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
