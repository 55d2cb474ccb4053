#pragma once
// A horizontal slider: a bar image, a progress image over it (shown from the left up to the thumb)
// and a thumb with normal, pressed and disabled images. The value is a whole percentage 0 … max
// (100 by default). Touching the bar or the thumb moves the thumb to the finger and drags it; leaving
// the bar while dragging keeps the value at the nearest end. The content size is the bar image's.

#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Node;
class Scale9Sprite;
class SpriteFrame;

class Slider : public Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED, ON_SLIDEBALL_DOWN, ON_SLIDEBALL_UP, ON_SLIDEBALL_CANCEL };
    using SliderCallback = std::function<void(Ref* sender, EventType type)>;

    static Slider* create();
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType type = TextureResType::LOCAL);
    bool init() override;

    void loadBarTexture(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& fileName, TextureResType type = TextureResType::LOCAL);

    // Clamped to 0 … max. Setting it reports nothing; only the player's changes are events.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    void setMaxPercent(int maxPercent);
    int getMaxPercent() const { return _maxPercent; }
    // The value a touch at this point (world space) would give.
    int percentForWorldPoint(const Vec2& worldPoint) const;
    void addEventListener(const SliderCallback& callback) { _sliderCallback = callback; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);

    // The bar, and the thumb (its current image) where it is now.
    bool hitTest(const Vec2& worldPoint) const override;
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

    Size getVirtualRendererSize() const override { return _barTextureSize; }
    Node* getSlidBallRenderer() const { return _slidBall; }

protected:
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

private:
    void loadInto(Scale9Sprite* renderer, const std::string& fileName, TextureResType type, bool* loaded);
    void updateThumbAndProgress();
    void changePercentTo(int percent);
    void sendEvent(EventType type);
    void showBall(Scale9Sprite* visible);

    Scale9Sprite* _barRenderer = nullptr;  // internal children
    Scale9Sprite* _progressBarRenderer = nullptr;
    Node* _slidBall = nullptr;  // holds the three thumb images
    Scale9Sprite* _ballNormal = nullptr;
    Scale9Sprite* _ballPressed = nullptr;
    Scale9Sprite* _ballDisabled = nullptr;
    bool _ballPressedLoaded = false;
    bool _ballDisabledLoaded = false;
    Size _barTextureSize;
    int _percent = 0;
    int _maxPercent = 100;
    bool _scale9Enabled = false;
    SliderCallback _sliderCallback;
};

}  // namespace engine
