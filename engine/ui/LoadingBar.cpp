/*
 * Shows a percentage of an image by revealing part of it, without squeezing it. Two sprites carry
 * the same image: one draws the body, the other an optional end cap shifted to the edge of the
 * fill. Changes of percentage, direction, cap width or size end in updateFill(), which turns them
 * into a horizontal fill range for each sprite. init() has to create both sprites before any of
 * this.
 */
#include "engine/ui/LoadingBar.h"

#include <cmath>

#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UiImages.h"

namespace engine {

LoadingBar* LoadingBar::create() { return createAutoreleased<LoadingBar>(); }

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType type, float percentage) {
    LoadingBar* bar = create();
    if (!bar) return nullptr;
    bar->loadTexture(textureName, type);
    bar->setPercent(percentage);
    return bar;
}

bool LoadingBar::init() {
    if (!Widget::init()) return false;
    _ignoreSize = true;
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -1);
    _capRenderer = Scale9Sprite::create();
    _capRenderer->setScale9Enabled(false);
    _capRenderer->setVisible(false);
    addProtectedChild(_capRenderer, -1);
    return true;
}

void LoadingBar::loadTexture(const std::string& textureName, TextureResType type) {
    if (textureName.empty()) return;
    loadTexture(ui::loadImageFrame(textureName, type, "LoadingBar"));
}

void LoadingBar::loadTexture(SpriteFrame* frame) {
    if (!frame) return;
    // Both sprites need the same frame and insets, as the cap is cut from the image the body
    // shows.
    _barRenderer->setSpriteFrame(frame, _capInsets);
    _capRenderer->setSpriteFrame(frame, _capInsets);
    _barTextureSize = _barRenderer->getOriginalSize();
    updateChildrenDisplayedRGBA();
    updateContentSizeWithTextureSize(_barTextureSize);
}

void LoadingBar::setPercent(float percent) {
    // NaN never equals itself, so the test for an unchanged value below could not stop it.
    if (std::isnan(percent)) percent = 0.f;
    percent = clampValue(percent, 0.f, 100.f);
    if (percent == _percent) return;
    _percent = percent;
    updateFill();
}

void LoadingBar::setDirection(Direction direction) {
    if (_direction == direction) return;
    _direction = direction;
    updateFill();
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _capRenderer->setScale9Enabled(enabled);
    ignoreContentAdaptWithSize(!enabled);
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    _barRenderer->setCapInsets(capInsets);
    _capRenderer->setCapInsets(capInsets);
}

void LoadingBar::setEndCap(float width) {
    width = std::isnan(width) ? 0.f : std::fmax(0.f, width);
    if (width == _endCap) return;
    _endCap = width;
    updateFill();
}

void LoadingBar::onSizeChanged() {
    // Null until init() has created the sprites; an earlier size change has nothing to place.
    if (!_barRenderer) return;
    _barRenderer->setPreferredSize(_contentSize);
    _barRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    _capRenderer->setPreferredSize(_contentSize);
    updateFill();
}

void LoadingBar::updateFill() {
    // The image stays where it is and is revealed.
    const float fraction = _percent / 100.f;
    const float width = _contentSize.width;
    // Negated so that NaN also lands here; the division below needs a positive width.
    if (!(_endCap > 0.f) || !(width > 0.f)) {
        _capRenderer->setVisible(false);
        if (_direction == Direction::LEFT) {
            _barRenderer->setHorizontalFill(0.f, fraction);
        } else {
            _barRenderer->setHorizontalFill(1.f - fraction, 1.f);
        }
        return;
    }
    // The body up to the cap, then the cap: the image's last `cap` units, moved back by what is empty.
    const float cap = std::fmin(_endCap, width) / width;  // of the width
    const float shown = fraction;                         // where the fill ends
    // Width 200, cap 20, at 50 percent: body is 0.5 - 0.1 = 0.4, so the image shows up to 80.
    // capStart is 0.9 and shift 100, so the image's 180 to 200 is drawn at 80 to 100.
    const float body = std::fmax(0.f, shown - cap);
    // A fill shorter than the cap shows less of it: at 5 percent of that bar capStart is 0.95 and
    // shift 190, which puts 190 to 200 at 0 to 10.
    const float capStart = std::fmax(1.f - cap, 1.f - shown);  // of the image, seen from the fill's end
    const float shift = (1.f - shown) * width;
    _capRenderer->setVisible(shown > 0.f);
    if (_direction == Direction::LEFT) {
        _barRenderer->setHorizontalFill(0.f, body);
        _capRenderer->setHorizontalFill(capStart, 1.f);
        _capRenderer->setPosition(width * 0.5f - shift, _contentSize.height * 0.5f);
    } else {
        // Mirrored: the cap is the image's left end and moves right.
        _barRenderer->setHorizontalFill(1.f - body, 1.f);
        _capRenderer->setHorizontalFill(0.f, 1.f - capStart);
        _capRenderer->setPosition(width * 0.5f + shift, _contentSize.height * 0.5f);
    }
}

}  // namespace engine
