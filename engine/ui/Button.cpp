/*
 * Shows a push button as three stacked image renderers, of which one is visible at a time, with an
 * optional title label above them. Loading an image stores its natural size, may resize the
 * button, then fits the renderers and reapplies the press state. Fitting is driven by one dirty
 * flag per image: whatever changes the button's size or sizing mode sets the flags, and
 * adaptRenderers() clears them. The onPressStateChanged methods only switch visibility and scale.
 * init() must have run before images are loaded or switches are set, because those methods use the
 * renderers without a check.
 */
#include "engine/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UiImages.h"

namespace engine {

Button* Button::create() { return createAutoreleased<Button>(); }

// An empty name is skipped by the loaders, so that image counts as not loaded and the pressed and
// disabled looks fall back to the normal image.
Button* Button::create(const std::string& normalImage, const std::string& pressedImage,
                       const std::string& disabledImage, TextureResType type) {
    Button* button = create();
    if (button) button->loadTextures(normalImage, pressedImage, disabledImage, type);
    return button;
}

bool Button::init() {
    if (!Widget::init()) return false;
    _ignoreSize = true;
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    for (Scale9Sprite* r : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        r->setScale9Enabled(false);
        // The images lie at order -2 and the title at -1, so the title is drawn over them.
        addProtectedChild(r, -2);
    }
    setTouchEnabled(true);
    refreshPressState();
    return true;
}

// --- images ------------------------------------------------------------------------------------

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    if (name.empty()) return;
    // A name that yields no frame leaves the present image and size as they were.
    if (SpriteFrame* frame = ui::loadImageFrame(name, type, "Button")) setupNormalTexture(frame, type);
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    if (name.empty()) return;
    if (SpriteFrame* frame = ui::loadImageFrame(name, type, "Button")) setupPressedTexture(frame, type);
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    if (name.empty()) return;
    if (SpriteFrame* frame = ui::loadImageFrame(name, type, "Button")) setupDisabledTexture(frame, type);
}

void Button::loadTextureNormal(SpriteFrame* frame) {
    if (frame) setupNormalTexture(frame, TextureResType::PLIST);
}

void Button::loadTexturePressed(SpriteFrame* frame) {
    if (frame) setupPressedTexture(frame, TextureResType::PLIST);
}

void Button::loadTextureDisabled(SpriteFrame* frame) {
    if (frame) setupDisabledTexture(frame, TextureResType::PLIST);
}

void Button::setupNormalTexture(SpriteFrame* frame, TextureResType type) {
    _normalTexType = type;
    _buttonNormalRenderer->setSpriteFrame(frame, _capInsetsNormal);
    // The natural size must be read before adaptRenderers() below, which may stretch this renderer
    // to the button's size.
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    // Set before the size is computed: getNormalSize() counts the image only when this flag is
    // true.
    _normalTextureLoaded = true;
    _normalTextureAdaptDirty = true;
    if (!_unifySize) {
        updateContentSizeWithTextureSize(_normalTextureSize);
    } else if (!_scale9Enabled) {
        Node::setContentSize(getNormalSize());
        onSizeChanged();
    }
    adaptRenderers();
    refreshPressState();
}

// Unlike the normal image, the pressed and disabled ones never change the button's size; they are
// only fitted to it or shown at their natural size.
void Button::setupPressedTexture(SpriteFrame* frame, TextureResType type) {
    _pressedTexType = type;
    _buttonClickedRenderer->setSpriteFrame(frame, _capInsetsPressed);
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _pressedTextureLoaded = true;
    _pressedTextureAdaptDirty = true;
    adaptRenderers();
    refreshPressState();
}

void Button::setupDisabledTexture(SpriteFrame* frame, TextureResType type) {
    _disabledTexType = type;
    _buttonDisabledRenderer->setSpriteFrame(frame, _capInsetsDisabled);
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _disabledTextureLoaded = true;
    _disabledTextureAdaptDirty = true;
    adaptRenderers();
    refreshPressState();
}

// --- switches ----------------------------------------------------------------------------------

void Button::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    for (Scale9Sprite* r : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer})
        r->setScale9Enabled(enabled);
    if (enabled) {
        // The button keeps its present size as the fixed one.
        const bool ignoreBefore = _ignoreSize;
        // The base version is called directly, since the override in this class treats the request
        // differently while nine-slicing is on. The earlier setting was read before this call and
        // is kept so that switching nine-slicing off can restore it.
        Widget::ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        Widget::ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Whether an image is stretched depends on _scale9Enabled, so all three need fitting again
    // even if the button's size stayed the same.
    _normalTextureAdaptDirty = _pressedTextureAdaptDirty = _disabledTextureAdaptDirty = true;
    adaptRenderers();
    refreshPressState();
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // With a unified size the request itself is dropped and only the size is worked out again. On
    // a nine-sliced button, `true` is remembered in _prevIgnoreSize and takes effect once
    // nine-slicing is switched off.
    if (_unifySize) {
        updateContentSize();
        return;
    }
    // A nine-sliced button always has a fixed size.
    if (!_scale9Enabled || !ignore)
        Widget::ignoreContentAdaptWithSize(ignore);
    else
        _prevIgnoreSize = ignore;
}

void Button::setUnifySizeEnabled(bool enabled) {
    if (_unifySize == enabled) return;
    _unifySize = enabled;
    // Must follow the change of _unifySize, which decides how the size is computed. The flags are
    // set as well because adaptRenderer() also depends on the mode.
    updateContentSize();
    _normalTextureAdaptDirty = _pressedTextureAdaptDirty = _disabledTextureAdaptDirty = true;
    adaptRenderers();
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// The insets are kept besides being passed on, because setupNormalTexture() supplies them again
// with each new frame; the other two images work the same way.
void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    _capInsetsNormal = capInsets;
    _buttonNormalRenderer->setCapInsets(capInsets);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = capInsets;
    _buttonClickedRenderer->setCapInsets(capInsets);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = capInsets;
    _buttonDisabledRenderer->setCapInsets(capInsets);
}

void Button::setPressedActionEnabled(bool enabled) {
    _pressedActionEnabled = enabled;
    refreshPressState();
}

void Button::setZoomScale(float scale) {
    // NaN and infinity are ignored, as the value ends up in the renderers' scale. It is an
    // addition to 1, so 0.1 enlarges to 1.1 and a negative value shrinks.
    if (!std::isfinite(scale)) return;
    _zoomScale = scale;
    refreshPressState();
}

// --- title -------------------------------------------------------------------------------------

void Button::makeTitleRenderer(const std::string& text) {
    // Uses the font, size and colour stored so far, which may have been set before any title
    // existed. If no label can be made the pointer stays null, and the other methods treat the
    // button as untitled.
    _titleRenderer = Label::createWithTTF(text, _titleFontName, _titleFontSize);
    if (!_titleRenderer) return;
    _titleRenderer->setTextColor(Color4B(_titleColor, 255));
    addProtectedChild(_titleRenderer, -1);
}

void Button::setTitleText(const std::string& text) {
    // Without a label the current text is empty, so setting an empty title creates nothing; the
    // label is made on the first text that is not empty.
    if (text == getTitleText()) return;
    if (!_titleRenderer) {
        makeTitleRenderer(text);
    } else {
        _titleRenderer->setString(text);
    }
    updateContentSize();
    refreshPressState();
}

std::string Button::getTitleText() const { return _titleRenderer ? _titleRenderer->getString() : std::string(); }

void Button::setTitleColor(const Color3B& color) {
    _titleColor = color;
    if (_titleRenderer) _titleRenderer->setTextColor(Color4B(color, 255));
}

void Button::setTitleFontSize(float size) {
    // Written as a negation so that NaN is refused too. The size is stored even without a label,
    // for the one made later.
    if (!(size > 0.f) || size == _titleFontSize) return;
    _titleFontSize = size;
    if (!_titleRenderer) return;
    _titleRenderer->setFontSize(size);
    updateContentSize();
}

void Button::setTitleFontName(const std::string& fontFile) {
    if (fontFile == _titleFontName) return;
    _titleFontName = fontFile;
    if (!_titleRenderer) return;
    // A label keeps its font for life: make a new one with the same text.
    const std::string text = _titleRenderer->getString();
    removeProtectedChild(_titleRenderer);
    _titleRenderer = nullptr;
    makeTitleRenderer(text);
    updateContentSize();
    refreshPressState();
}

// --- sizes -------------------------------------------------------------------------------------

Size Button::getNormalSize() const {
    Size title = _titleRenderer ? _titleRenderer->getContentSize() : Size::ZERO;
    Size image = _normalTextureLoaded ? _normalTextureSize : Size::ZERO;
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

// The size the button takes from its content: both parts when unified, the title alone when there
// is a title text but no normal image, otherwise the normal image.
Size Button::getVirtualRendererSize() const {
    if (_unifySize) return getNormalSize();
    if (!_normalTextureLoaded && _titleRenderer && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

void Button::updateContentSize() {
    if (_unifySize) {
        // A unified, nine-sliced button keeps the size it was given; its images are only fitted to
        // it again.
        if (!_scale9Enabled) Node::setContentSize(getNormalSize());
        onSizeChanged();
        return;
    }
    updateContentSizeWithTextureSize(getVirtualRendererSize());
}

void Button::onSizeChanged() {
    _normalTextureAdaptDirty = _pressedTextureAdaptDirty = _disabledTextureAdaptDirty = true;
    adaptRenderers();
}

void Button::adaptRenderer(Scale9Sprite* renderer, const Size& textureSize) {
    // Natural size only while the button follows its images one by one; otherwise the button's size.
    const bool natural = !_scale9Enabled && _ignoreSize && !_unifySize;
    renderer->setPreferredSize(natural ? textureSize : _contentSize);
    renderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

void Button::adaptRenderers() {
    // A size change can arrive before init() has made the renderers; there is nothing to fit then.
    if (!_buttonNormalRenderer) return;
    if (_normalTextureAdaptDirty) {
        adaptRenderer(_buttonNormalRenderer, _normalTextureSize);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        adaptRenderer(_buttonClickedRenderer, _pressedTextureSize);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        adaptRenderer(_buttonDisabledRenderer, _disabledTextureSize);
        _disabledTextureAdaptDirty = false;
    }
    // The title has no dirty flag: it is centred on every call, so a changed button size reaches
    // it as well.
    if (_titleRenderer) _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

// --- looks -------------------------------------------------------------------------------------

void Button::setPressScale(float imageScale, float titleScale) {
    // Scales the hidden images too, so that none keeps an old zoom when it becomes visible.
    for (Scale9Sprite* r : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer})
        r->setScale(imageScale);
    if (_titleRenderer) _titleRenderer->setScale(titleScale);
}

void Button::onPressStateChangedToNormal() {
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    setPressScale(1.f, 1.f);
}

void Button::onPressStateChangedToPressed() {
    const float zoomed = 1.f + _zoomScale;
    _buttonDisabledRenderer->setVisible(false);
    // With a pressed image the zoom is an extra that _pressedActionEnabled switches on; without
    // one the zoom is the only sign of the press, so it applies regardless of that switch.
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        const float scale = _pressedActionEnabled ? zoomed : 1.f;
        setPressScale(scale, scale);
    } else {
        // No pressed image: the normal one (and the title) zoom a little.
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(false);
        setPressScale(zoomed, zoomed);
    }
}

// Without a disabled image the normal one stays visible. The scale returns to 1 in case the button
// was disabled while pressed.
void Button::onPressStateChangedToDisabled() {
    _buttonClickedRenderer->setVisible(false);
    _buttonNormalRenderer->setVisible(!_disabledTextureLoaded);
    _buttonDisabledRenderer->setVisible(_disabledTextureLoaded);
    setPressScale(1.f, 1.f);
}

}  // namespace engine
