#pragma once
// A bar that shows a percentage (0 … 100, a float) of its image: filled from the left (LEFT) or from
// the right (RIGHT). The image comes from a file or a sprite frame; the content size is the image's
// unless nine-slice scaling or a fixed size is asked for. Touch is off by default; switched on, the bar
// is a widget like any other (the boost bar is pressed while held).

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Scale9Sprite;
class SpriteFrame;

class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0.f);
    static LoadingBar* create(const std::string& textureName, TextureResType type, float percentage = 0.f);
    bool init() override;

    void loadTexture(const std::string& textureName, TextureResType type = TextureResType::LOCAL);
    void loadTexture(SpriteFrame* frame);
    // Clamped to 0 … 100; a value that is not a number counts as 0.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    // The last `width` (content units) of the image, at the end the fill grows towards, are its cap
    // (a rounded end, say): the cap is drawn at the edge of the fill and the image is revealed only up
    // to it, so the bar keeps its end at any percentage instead of being cut off straight. Shorter
    // than the cap, the bar shows the cap's far part. 0 (the default): the image is only revealed.
    void setEndCap(float width);
    float getEndCap() const { return _endCap; }

    Size getVirtualRendererSize() const override { return _barTextureSize; }
    Scale9Sprite* getVirtualRenderer() const { return _barRenderer; }
    // Draws the end cap (the image again, showing only its cap, moved to the fill's edge).
    Scale9Sprite* getEndCapRenderer() const { return _capRenderer; }

protected:
    void onSizeChanged() override;

private:
    void updateFill();

    Scale9Sprite* _barRenderer = nullptr;  // internal child
    Scale9Sprite* _capRenderer = nullptr;  // internal child, hidden without an end cap
    float _endCap = 0.f;
    Size _barTextureSize;
    float _percent = 100.f;
    Direction _direction = Direction::LEFT;
    bool _scale9Enabled = false;
    Rect _capInsets;
};

}  // namespace engine
