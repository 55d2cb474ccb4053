#pragma once
// A widget showing one image, from a file (any image file, sprite sheets or not) or a sprite frame.
// The content size is the image's size unless nine-slice scaling is on or the widget is given a fixed
// size (ignoreContentAdaptWithSize(false)); then the image is stretched or nine-sliced to it.
// A missing image is logged and leaves the widget empty (size zero); it is still created.

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Scale9Sprite;
class SpriteFrame;

class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType type = TextureResType::LOCAL);
    static ImageView* createWithSpriteFrame(SpriteFrame* frame);
    bool init() override;

    void loadTexture(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void loadTexture(SpriteFrame* frame);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    Scale9Sprite* getVirtualRenderer() const { return _imageRenderer; }

protected:
    void onSizeChanged() override;

private:
    Scale9Sprite* _imageRenderer = nullptr;  // internal child
    Size _imageTextureSize;
    bool _scale9Enabled = false;
    Rect _capInsets;
};

}  // namespace engine
