/*
 * Draws a sprite frame stretched to the content size, as one quad or as nine cells, and limited to
 * a horizontal fill range. Changes of frame, insets, size, mode or fill go through rebuildQuads(),
 * which hands each cell to addCell() and then has updateColors() fill in the vertex colours.
 * Colour and opacity changes rewrite only those colours, so draw() just submits the stored quads.
 * The sprite holds one reference to its frame, taken in setSpriteFrame() and given up there or in
 * the destructor.
 */
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create() { return createAutoreleased<Scale9Sprite>(); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    auto* s = new Scale9Sprite();
    if (s->initWithFile(file, capInsets)) {
        s->autorelease();
        return s;
    }
    // A failed object was not given to the autorelease pool, so it is deleted here.
    delete s;
    return nullptr;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    auto* s = new Scale9Sprite();
    if (s->initWithSpriteFrame(frame, capInsets)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        log("Scale9Sprite: no sprite frame named \"%s\"", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame, capInsets);
}

Scale9Sprite::Scale9Sprite() = default;

Scale9Sprite::~Scale9Sprite() {
    if (_frame) _frame->release();
}

bool Scale9Sprite::init() {
    // LoadingBar relies on the middle anchor when it places its sprites at half its width and
    // height.
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& capInsets) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    if (!texture) {
        log("Scale9Sprite: cannot load \"%s\"", file.c_str());
        return false;
    }
    return initWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize())),
                               capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !init()) return false;
    setSpriteFrame(frame, capInsets);
    return true;
}

Texture2D* Scale9Sprite::getTexture() const { return _frame ? _frame->getTexture() : nullptr; }

Size Scale9Sprite::getOriginalSize() const { return _frame ? _frame->getOriginalSize() : Size::ZERO; }

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    // Retained before the old one is released: setting the same frame again could otherwise
    // destroy it.
    if (frame) frame->retain();
    if (_frame) _frame->release();
    _frame = frame;
    _capInsets = capInsets;
    Texture2D* texture = getTexture();
    // Has to agree with updateColors(), which multiplies colour by opacity under the same
    // condition.
    _blendFunc = (texture && !texture->hasPremultipliedAlpha()) ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                                : BlendFunc::ALPHA_PREMULTIPLIED;
    // The base version is called so that the quads are built once, below. A size set earlier is
    // replaced by the frame's original size.
    Node::setContentSize(getOriginalSize());
    rebuildQuads();
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    rebuildQuads();
}

void Scale9Sprite::setContentSize(const Size& size) {
    // With 0 as its first argument, std::max also turns NaN into 0.
    Node::setContentSize(Size(std::max(0.f, size.width), std::max(0.f, size.height)));
    rebuildQuads();
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    rebuildQuads();
}

void Scale9Sprite::setHorizontalFill(float from, float to) {
    // fmin/fmax keep a NaN from getting through.
    from = std::fmin(1.f, std::fmax(0.f, from));
    // An end before the start collapses onto it: 0.6 to 0.4 becomes 0.6 to 0.6 and shows nothing.
    to = std::fmin(1.f, std::fmax(from, to));
    if (from == _fillFrom && to == _fillTo) return;
    _fillFrom = from;
    _fillTo = to;
    rebuildQuads();
}

void Scale9Sprite::rebuildQuads() {
    // Cleared before the early returns, so a sprite without a texture or an area does not keep its
    // old quads.
    _quads.clear();
    if (!_frame || !_frame->getTexture()) return;
    const float width = _contentSize.width, height = _contentSize.height;
    const Size image = _frame->getRect().size;
    if (width <= 0.f || height <= 0.f || image.width <= 0.f || image.height <= 0.f) return;

    if (!_scale9Enabled) {
        // The (possibly trimmed) rectangle where it sits in the untrimmed image, all stretched.
        Size original = _frame->getOriginalSize();
        if (original.width <= 0.f || original.height <= 0.f) original = image;
        float sx = width / original.width, sy = height / original.height;
        // The offset runs from the untrimmed centre to the trimmed one. Original width 100, image
        // 60, offset 10, drawn 200 wide: sx is 2, x0 is (20 + 10) * 2 = 60 and the right edge 180.
        float x0 = ((original.width - image.width) * 0.5f + _frame->getOffset().x) * sx;
        float y0 = ((original.height - image.height) * 0.5f + _frame->getOffset().y) * sy;
        // Pixel rows count down while y grows upwards, so the bottom edge takes image.height and
        // the top edge 0.
        addCell(x0, x0 + image.width * sx, y0, y0 + image.height * sy, 0, image.width, image.height, 0);
        updateColors();
        return;
    }

    float left, top, centreW, centreH;
    if (_capInsets.equals(Rect::ZERO)) {
        left = image.width / 3.f;
        top = image.height / 3.f;
        centreW = image.width / 3.f;
        centreH = image.height / 3.f;
    } else {
        left = clampValue(_capInsets.origin.x, 0.f, image.width);
        top = clampValue(_capInsets.origin.y, 0.f, image.height);
        // Limited to what the left cap leaves, so that the right cap cannot become negative; the
        // height works alike.
        centreW = clampValue(_capInsets.size.width, 0.f, image.width - left);
        centreH = clampValue(_capInsets.size.height, 0.f, image.height - top);
    }
    const float right = image.width - left - centreW;
    const float bottom = image.height - top - centreH;

    // Caps that do not fit shrink in proportion and the centre vanishes.
    float capL = left, capR = right, capB = bottom, capT = top;
    // Caps of 10 and 10 drawn 10 wide: k is 0.5, both become 5, and the centre from 5 to 5 is
    // dropped by addCell(). The pixel ranges below keep the full caps, which are squeezed, not
    // cut.
    if (left + right > width) {
        float k = width / (left + right);
        capL = left * k;
        capR = right * k;
    }
    if (bottom + top > height) {
        float k = height / (bottom + top);
        capB = bottom * k;
        capT = top * k;
    }
    const float xs[4] = {0.f, capL, width - capR, width};
    const float pxs[4] = {0.f, left, image.width - right, image.width};
    const float ys[4] = {0.f, capB, height - capT, height};                // bottom up
    const float pys[4] = {image.height, image.height - bottom, top, 0.f};  // image rows from the top
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            addCell(xs[col], xs[col + 1], ys[row], ys[row + 1], pxs[col], pxs[col + 1], pys[row], pys[row + 1]);
        }
    }
    updateColors();
}

void Scale9Sprite::addCell(float x0, float x1, float y0, float y1, float pxLeft, float pxRight, float pyBottom,
                           float pyTop) {
    // Also keeps pixelAt() from dividing by zero.
    if (x1 - x0 <= 0.f || y1 - y0 <= 0.f) return;
    const float fillLeft = _fillFrom * _contentSize.width, fillRight = _fillTo * _contentSize.width;
    // Cell and pixels are cut together, which reveals the image instead of squeezing it. A cell
    // from 0 to 100 with pixels 0 to 50, filled up to 50, ends at pixel 25.
    float a = std::max(x0, fillLeft), b = std::min(x1, fillRight);
    if (b <= a) return;
    auto pixelAt = [&](float x) { return pxLeft + (x - x0) / (x1 - x0) * (pxRight - pxLeft); };
    float pa = pixelAt(a), pb = pixelAt(b);

    const Rect& r = _frame->getRect();
    const Texture2D* texture = _frame->getTexture();
    const float tw = static_cast<float>(texture->getPixelsWide());
    const float th = static_cast<float>(texture->getPixelsHigh());
    const bool rotated = _frame->isRotated();
    // Image pixel (px from the left, py from the top) to texture coordinates. A rotated frame is
    // stored turned a quarter clockwise: its image rows run along the texture's columns.
    auto setUV = [&](V3F_C4B_T2F& v, float px, float py) {
        // r.size is the upright size, so the stored area is r.size.height wide. A 40 by 20 image
        // at (100, 50) has its top left at (120, 50) and its bottom right at (100, 90).
        if (rotated) {
            v.u = (r.origin.x + r.size.height - py) / tw;
            v.v = (r.origin.y + px) / th;
        } else {
            v.u = (r.origin.x + px) / tw;
            v.v = (r.origin.y + py) / th;
        }
    };
    V3F_C4B_T2F_Quad q;
    q.bl.vertices = Vec3(a, y0, 0);
    q.br.vertices = Vec3(b, y0, 0);
    q.tl.vertices = Vec3(a, y1, 0);
    q.tr.vertices = Vec3(b, y1, 0);
    setUV(q.bl, pa, pyBottom);
    setUV(q.br, pb, pyBottom);
    setUV(q.tl, pa, pyTop);
    setUV(q.tr, pb, pyTop);
    // The colours are still unset; updateColors() has to run after the last cell.
    _quads.push_back(q);
}

void Scale9Sprite::updateColors() {
    Color4B c(_displayedColor, _displayedOpacity);
    Texture2D* texture = getTexture();
    if (!texture || texture->hasPremultipliedAlpha()) {
        // Premultiplied colours must fade along with alpha: 200 at opacity 128 becomes 100.
        c.r = static_cast<uint8_t>(c.r * _displayedOpacity / 255);
        c.g = static_cast<uint8_t>(c.g * _displayedOpacity / 255);
        c.b = static_cast<uint8_t>(c.b * _displayedOpacity / 255);
    }
    for (auto& q : _quads) q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
}

void Scale9Sprite::setOpacity(uint8_t opacity) {
    // The base class takes the new value first, then the colours stored in the quads are brought
    // up to date.
    Node::setOpacity(opacity);
    updateColors();
}

void Scale9Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    updateColors();
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    updateColors();
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    updateColors();
}

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    Texture2D* texture = getTexture();
    if (_quads.empty() || !texture) return;
    // Tested with the whole content size, even when the fill shows only part of it.
    if (!renderer->checkVisibility(transform, _contentSize)) return;
    _command.init(_globalZOrder, texture->getName(), getGLProgram(), _blendFunc, _quads.data(), _quads.size(),
                  transform);
    renderer->addCommand(&_command);
}

}  // namespace engine
