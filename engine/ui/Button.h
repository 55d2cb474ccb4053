#pragma once
// A button: normal, pressed and disabled images (from files, sprite-sheet frames or frames the caller
// holds) and an optional title text. While pressed it shows the pressed image, or, without one,
// zooms the normal image and the title slightly. A disabled button shows its disabled image (or the
// normal one). Touch is on from the start.
//
// Size rules (the content size is also the touch area):
// - by default the size follows the normal image; a button without images follows its title;
// - unify size: every state image is drawn at the button's size, which is the larger of the title's
//   and the normal image's sizes in each direction (getNormalSize);
// - nine-slice: the images are nine-sliced to whatever size the button is given (setContentSize);
//   switching it on keeps the current size.
//
// Subclasses that hold their images as frames (the game's sprite button) use the setup… hooks or the
// state below directly; the hooks follow the same steps as the loaders.

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Label;
class Scale9Sprite;
class SpriteFrame;

class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& pressedImage = "",
                          const std::string& disabledImage = "", TextureResType type = TextureResType::LOCAL);
    // Without images.
    bool init() override;

    // An empty name leaves that image as it is; a name that cannot be loaded is logged.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    // From frames the caller holds; recorded as sheet frames (PLIST). Null is ignored.
    void loadTextureNormal(SpriteFrame* frame);
    void loadTexturePressed(SpriteFrame* frame);
    void loadTextureDisabled(SpriteFrame* frame);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Cap insets of all three images, or of one (see Scale9Sprite for their meaning).
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }
    void setUnifySizeEnabled(bool enabled);
    bool isUnifySizeEnabled() const { return _unifySize; }

    // Zoom the pressed image too (without a pressed image the normal one always zooms).
    void setPressedActionEnabled(bool enabled);
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    // Pressed scale = 1 + zoom scale (0.1 by default).
    void setZoomScale(float scale);
    float getZoomScale() const { return _zoomScale; }

    // --- title -------------------------------------------------------------------------------
    // The label is made with the first non-empty text, centred on the button above the images.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const { return _titleColor; }
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _titleFontSize; }
    // A TrueType font file (asset path).
    void setTitleFontName(const std::string& fontFile);
    const std::string& getTitleFontName() const { return _titleFontName; }
    // Null while the button has no title.
    Label* getTitleRenderer() const { return _titleRenderer; }

    // Each dimension the larger of the title's and the normal image's (missing ones count as zero).
    virtual Size getNormalSize() const;
    const Size& getNormalTextureSize() const { return _normalTextureSize; }
    Size getVirtualRendererSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;

    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }

protected:
    // Gives the state's renderer the frame (not null), records its size as the texture size,
    // refreshes the colour and opacity of the children, marks the image loaded and in need of
    // re-adapting, and records `type` as its source. The normal one also sets the content size:
    // unify size off → from the texture size (unless a fixed size is in force); unify on and
    // nine-slice off → getNormalSize(); both on → unchanged. The other two never change it.
    virtual void setupNormalTexture(SpriteFrame* frame, TextureResType type);
    virtual void setupPressedTexture(SpriteFrame* frame, TextureResType type);
    virtual void setupDisabledTexture(SpriteFrame* frame, TextureResType type);
    // The content size again after the title or a switch changed.
    void updateContentSize();
    void onSizeChanged() override;
    // Sizes and places every renderer whose re-adapt flag is set (and the title).
    void adaptRenderers() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

    // The three state renderers (internal children).
    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    Label* _titleRenderer = nullptr;  // internal child, null without a title
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    bool _scale9Enabled = false;
    bool _unifySize = false;

private:
    void adaptRenderer(Scale9Sprite* renderer, const Size& textureSize);
    void setPressScale(float imageScale, float titleScale);
    void makeTitleRenderer(const std::string& text);

    Rect _capInsetsNormal, _capInsetsPressed, _capInsetsDisabled;
    bool _prevIgnoreSize = true;
    bool _pressedActionEnabled = false;
    float _zoomScale = 0.1f;
    std::string _titleFontName;
    float _titleFontSize = 14.f;
    Color3B _titleColor = Color3B::WHITE;
};

}  // namespace engine
