/*
 * A container that creates its background pieces on demand and keeps them fitted to its content
 * size. Settings are stored in fields as well as passed to an existing piece, so they may be made
 * in any order. Drawing goes through the plain widget visit, or, with clipping on, through a visit
 * that encloses the contents in a scissor.
 */
#include "engine/ui/Layout.h"

#include "engine/scene/Layer.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UiImages.h"

namespace engine {

Layout* Layout::create() { return createAutoreleased<Layout>(); }

bool Layout::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2::ZERO);
    // The size is whatever the layout is given, not derived from an image.
    ignoreContentAdaptWithSize(false);
    return true;
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    _colorType = type;
    if (type == BackGroundColorType::NONE) {
        // The layer is only hidden, so choosing SOLID again shows it without rebuilding it.
        if (_colorLayer) _colorLayer->setVisible(false);
        return;
    }
    if (!_colorLayer) {
        _colorLayer =
            LayerColor::create(Color4B(_backGroundColor, _backGroundOpacity), _contentSize.width, _contentSize.height);
        _colorLayer->setPosition(Vec2::ZERO);
        addProtectedChild(_colorLayer, -2);
    }
    _colorLayer->setVisible(true);
}

void Layout::setBackGroundColor(const Color3B& color) {
    _backGroundColor = color;
    if (_colorLayer) _colorLayer->setColor(color);
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _backGroundOpacity = opacity;
    if (_colorLayer) _colorLayer->setOpacity(opacity);
}

void Layout::setBackGroundImage(const std::string& name, TextureResType type) {
    if (name.empty()) {
        removeBackGroundImage();
        return;
    }
    SpriteFrame* frame = ui::loadImageFrame(name, type, "Layout");
    // A name that yields no frame leaves the earlier background image untouched.
    if (!frame) return;
    if (!_backGroundImage) {
        _backGroundImage = Scale9Sprite::create();
        addProtectedChild(_backGroundImage, -1);
    }
    _backGroundImage->setSpriteFrame(frame, _backGroundCapInsets);
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    // The layout's size has not changed, so the new image has to be sized and centred by a direct
    // call.
    onSizeChanged();
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    _backGroundScale9Enabled = enabled;
    if (_backGroundImage) _backGroundImage->setScale9Enabled(enabled);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundCapInsets = capInsets;
    if (_backGroundImage) _backGroundImage->setCapInsets(capInsets);
}

void Layout::removeBackGroundImage() {
    if (!_backGroundImage) return;
    removeProtectedChild(_backGroundImage);
    // The pointer doubles as the "has an image" flag; clearing it makes the next
    // setBackGroundImage() create a new sprite.
    _backGroundImage = nullptr;
}

void Layout::onSizeChanged() {
    if (_colorLayer) _colorLayer->setContentSize(_contentSize);
    if (_backGroundImage) {
        _backGroundImage->setPreferredSize(_contentSize);
        _backGroundImage->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    }
}

bool Layout::hidesPointFromChildren(const Vec2& worldPoint) const { return _clippingEnabled && !hitTest(worldPoint); }

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // Renderers are adapted before drawing, and the transform is computed before begin(), which
    // needs it to place the rectangle.
    adaptRenderers();
    uint32_t flags = processParentFlags(parentFlags);
    _modelViewTransform = parentTransform * getNodeToParentTransform();
    _clip.begin(renderer, _globalZOrder, _modelViewTransform, Rect(Vec2::ZERO, _contentSize));
    visitContents(renderer, flags);
    _clip.end(renderer);
}

}  // namespace engine
