#pragma once
// A container widget of a fixed size: optionally a solid background colour and a background image
// (nine-slice if wanted) under its children, and optionally clipping of its children to its
// rectangle (children then take no touches outside it). Anchor (0, 0); children are placed by the
// game (absolute positions). Touch is off by default.

#include <string>

#include "engine/ui/ScissorClip.h"
#include "engine/ui/Widget.h"

namespace engine {

class LayerColor;
class Scale9Sprite;

class Layout : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID };

    static Layout* create();
    bool init() override;

    // The colour is tinted and faded with the layout, like its children.
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _backGroundColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _backGroundOpacity; }

    // An image stretched (or nine-sliced) over the whole layout; an empty name removes it.
    void setBackGroundImage(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    void removeBackGroundImage();
    Scale9Sprite* getBackGroundImageRenderer() const { return _backGroundImage; }

    virtual void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const { return _clippingEnabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    void onSizeChanged() override;
    bool hidesPointFromChildren(const Vec2& worldPoint) const override;

private:
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    Color3B _backGroundColor{255, 255, 255};
    uint8_t _backGroundOpacity = 255;
    LayerColor* _colorLayer = nullptr;         // internal child, under the image
    Scale9Sprite* _backGroundImage = nullptr;  // internal child
    bool _backGroundScale9Enabled = false;
    Rect _backGroundCapInsets;
    bool _clippingEnabled = false;
    ScissorClip _clip;
};

}  // namespace engine
