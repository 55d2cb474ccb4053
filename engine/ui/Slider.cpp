/*
 * Keeps an integer value and shows it as a thumb position and a partly revealed progress image.
 * Touches go through Widget's press handling first; then the world point is turned into a value,
 * and changePercentTo() stores it and tells the listener. Changes of value, maximum or size end in
 * updateThumbAndProgress(), which places both parts from the same fraction. The loaders use the
 * child images directly, so init() has to come first.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Math.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScissorClip.h"
#include "engine/ui/UiImages.h"

namespace engine {

Slider* Slider::create() { return createAutoreleased<Slider>(); }

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType type) {
    Slider* slider = create();
    if (!slider) return nullptr;
    slider->loadBarTexture(barTextureName, type);
    slider->loadSlidBallTextureNormal(normalBallTextureName, type);
    return slider;
}

bool Slider::init() {
    if (!Widget::init()) return false;
    // From the start the content size follows the bar image.
    _ignoreSize = true;
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -3);
    addProtectedChild(_progressBarRenderer, -2);
    _slidBall = Node::create();
    _slidBall->setCascadeColorEnabled(true);
    _slidBall->setCascadeOpacityEnabled(true);
    _ballNormal = Scale9Sprite::create();
    _ballPressed = Scale9Sprite::create();
    _ballDisabled = Scale9Sprite::create();
    for (Scale9Sprite* ball : {_ballNormal, _ballPressed, _ballDisabled}) {
        ball->setScale9Enabled(false);
        _slidBall->addChild(ball);
    }
    addProtectedChild(_slidBall, -1);
    setTouchEnabled(true);
    // The progress image starts with its full width shown; this cuts it down to the initial value
    // 0.
    updateThumbAndProgress();
    refreshPressState();
    return true;
}

// Puts an image on one of the parts. An empty name or a failed load leaves the old image and the
// `loaded` flag as they were, so the flag, once true, stays true.
void Slider::loadInto(Scale9Sprite* renderer, const std::string& fileName, TextureResType type, bool* loaded) {
    if (fileName.empty()) return;
    SpriteFrame* frame = ui::loadImageFrame(fileName, type, "Slider");
    if (!frame) return;
    renderer->setSpriteFrame(frame);
    if (loaded) *loaded = true;
    updateChildrenDisplayedRGBA();
}

void Slider::loadBarTexture(const std::string& fileName, TextureResType type) {
    loadInto(_barRenderer, fileName, type, nullptr);
    // Taken from the image and not from the sprite's content size, which onSizeChanged()
    // stretches.
    _barTextureSize = _barRenderer->getOriginalSize();
    updateContentSizeWithTextureSize(_barTextureSize);
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType type) {
    loadInto(_progressBarRenderer, fileName, type, nullptr);
    // A new image brings its own size, so it has to be stretched over the bar again.
    onSizeChanged();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType type) {
    loadSlidBallTextureNormal(normal, type);
    loadSlidBallTexturePressed(pressed, type);
    loadSlidBallTextureDisabled(disabled, type);
}

void Slider::loadSlidBallTextureNormal(const std::string& fileName, TextureResType type) {
    loadInto(_ballNormal, fileName, type, nullptr);
    refreshPressState();
}

void Slider::loadSlidBallTexturePressed(const std::string& fileName, TextureResType type) {
    loadInto(_ballPressed, fileName, type, &_ballPressedLoaded);
    refreshPressState();
}

void Slider::loadSlidBallTextureDisabled(const std::string& fileName, TextureResType type) {
    loadInto(_ballDisabled, fileName, type, &_ballDisabledLoaded);
    refreshPressState();
}

void Slider::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    // A nine-slice bar takes the size given to setContentSize(); a plain one returns to the bar
    // image's size.
    ignoreContentAdaptWithSize(!enabled);
}

void Slider::setCapInsets(const Rect& capInsets) {
    _barRenderer->setCapInsets(capInsets);
    _progressBarRenderer->setCapInsets(capInsets);
}

void Slider::setPercent(int percent) {
    percent = clampValue(percent, 0, _maxPercent);
    if (percent == _percent) return;
    _percent = percent;
    updateThumbAndProgress();
}

void Slider::setMaxPercent(int maxPercent) {
    _maxPercent = std::max(1, maxPercent);
    // Lowering the maximum can pull the value down without an event: 80 with a new maximum of 50
    // becomes 50. The thumb is placed anew even if the value stays, since 50 of 200 is a quarter
    // where 50 of 100 was half.
    _percent = clampValue(_percent, 0, _maxPercent);
    updateThumbAndProgress();
}

void Slider::onSizeChanged() {
    // There is nothing to lay out until init() has made the images.
    if (!_barRenderer) return;
    const Vec2 centre(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    // The progress image covers the bar, whatever its own size.
    for (Scale9Sprite* r : {_barRenderer, _progressBarRenderer}) {
        r->setPreferredSize(_contentSize);
        r->setPosition(centre);
    }
    updateThumbAndProgress();
}

void Slider::updateThumbAndProgress() {
    if (!_slidBall) return;
    // The maximum is at least 1, so this never divides by zero. Value 25 of 100 on a bar 200 wide
    // puts the thumb at x = 50 and reveals the left quarter of the progress image.
    const float fraction = static_cast<float>(_percent) / static_cast<float>(_maxPercent);
    _slidBall->setPosition(_contentSize.width * fraction, _contentSize.height * 0.5f);
    _progressBarRenderer->setHorizontalFill(0.f, fraction);
}

// Measures in the slider's own space, so scale and rotation are accounted for. On a bar 200 wide
// with a maximum of 10, x = 128 gives 6.4 and so 6. With no width or no inverse transform the
// current value comes back, which changePercentTo() treats as no change.
int Slider::percentForWorldPoint(const Vec2& worldPoint) const {
    if (_contentSize.width <= 0.f) return _percent;
    Mat4 worldToNode;
    if (!getNodeToWorldTransform().inverse(worldToNode)) return _percent;
    const float x = worldToNode.transformPoint(worldPoint).x;
    const float fraction = clampValue(x / _contentSize.width, 0.f, 1.f);
    return static_cast<int>(std::lround(fraction * static_cast<float>(_maxPercent)));
}

bool Slider::hitTest(const Vec2& worldPoint) const {
    if (Widget::hitTest(worldPoint)) return true;
    // The thumb usually stands out above and below the bar.
    Rect ball(Vec2::ZERO, _ballNormal->getContentSize());
    // The matrices apply from right to left: thumb image to holder, holder to slider, slider to
    // world.
    Mat4 ballToWorld =
        getNodeToWorldTransform() * _slidBall->getNodeToParentTransform() * _ballNormal->getNodeToParentTransform();
    return rectContainsWorldPoint(ballToWorld, ball, worldPoint);
}

void Slider::sendEvent(EventType type) {
    if (!_sliderCallback) return;
    // The copy keeps the running function alive if the listener replaces itself.
    SliderCallback callback = _sliderCallback;
    callback(this, type);
}

void Slider::changePercentTo(int percent) {
    percent = clampValue(percent, 0, _maxPercent);
    // Finger moves within one step are not reported. The value is stored before the event goes
    // out, so a listener that calls getPercent() sees the new one.
    if (percent == _percent) return;
    setPercent(percent);
    sendEvent(EventType::ON_PERCENTAGE_CHANGED);
}

bool Slider::onTouchBegan(Touch* touch) {
    // Read before the base call, which also returns true for a second finger. That finger must
    // neither move the thumb nor announce another press.
    const bool wasPressed = isPressed();
    if (!Widget::onTouchBegan(touch)) return false;
    if (wasPressed || !isPressed()) return true;  // a second finger, or the press was taken away at once
    // A listener may drop the last reference to the slider while the code below still needs it.
    RefPtr<Slider> keepAlive(this);
    sendEvent(EventType::ON_SLIDEBALL_DOWN);
    changePercentTo(percentForWorldPoint(touch->getLocation()));
    return true;
}

void Slider::onTouchMoved(Touch* touch) {
    if (!isPressedBy(touch)) return;
    RefPtr<Slider> keepAlive(this);
    // Dragging the thumb past the bar's ends keeps the slider pressed, unlike a button.
    Widget::onTouchMoved(touch);
    // A touch handler or an ancestor widget may have ended the press during the base call.
    if (!isPressedBy(touch)) return;
    // The base call turns the highlight off when the finger leaves the slider; this restores the
    // pressed look.
    setHighlighted(true);
    changePercentTo(percentForWorldPoint(touch->getLocation()));
}

void Slider::onTouchEnded(Touch* touch) {
    if (!isPressedBy(touch)) return;
    RefPtr<Slider> keepAlive(this);
    Widget::onTouchEnded(touch);
    // Sent after the base class has told the plain touch callback. Lifting the finger away from
    // the slider gives that callback CANCELED, but this listener still gets the UP event.
    if (!isPressed()) sendEvent(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(Touch* touch) {
    if (!isPressedBy(touch)) return;
    RefPtr<Slider> keepAlive(this);
    Widget::onTouchCancelled(touch);
    if (!isPressed()) sendEvent(EventType::ON_SLIDEBALL_CANCEL);
}

void Slider::showBall(Scale9Sprite* visible) {
    for (Scale9Sprite* ball : {_ballNormal, _ballPressed, _ballDisabled}) ball->setVisible(ball == visible);
}

void Slider::onPressStateChangedToNormal() { showBall(_ballNormal); }

// Without a pressed image of its own the thumb keeps the normal one, as an empty sprite would make
// it vanish.
void Slider::onPressStateChangedToPressed() { showBall(_ballPressedLoaded ? _ballPressed : _ballNormal); }

void Slider::onPressStateChangedToDisabled() { showBall(_ballDisabledLoaded ? _ballDisabled : _ballNormal); }

}  // namespace engine
