/*
 * Shows one image through an internal nine-slice sprite whose preferred size tracks the widget's
 * content size. Loading a frame records its original size and offers it to the base class as
 * content size; a resulting size change comes back through onSizeChanged(), which stretches and
 * centres the sprite.
 */
#include "engine/ui/ImageView.h"

#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UiImages.h"

namespace engine {

ImageView* ImageView::create() { return createAutoreleased<ImageView>(); }

ImageView* ImageView::create(const std::string& imageFileName, TextureResType type) {
    ImageView* view = create();
    if (view) view->loadTexture(imageFileName, type);
    return view;
}

ImageView* ImageView::createWithSpriteFrame(SpriteFrame* frame) {
    ImageView* view = create();
    if (view) view->loadTexture(frame);
    return view;
}

bool ImageView::init() {
    if (!Widget::init()) return false;
    _ignoreSize = true;
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setScale9Enabled(false);
    // The negative order keeps the image beneath children added at order zero or above.
    addProtectedChild(_imageRenderer, -1);
    return true;
}

void ImageView::loadTexture(const std::string& fileName, TextureResType type) {
    if (fileName.empty()) return;
    loadTexture(ui::loadImageFrame(fileName, type, "ImageView"));
}

void ImageView::loadTexture(SpriteFrame* frame) {
    // A failed load arrives here as null and leaves the previous image and size in place.
    if (!frame) return;
    _imageRenderer->setSpriteFrame(frame, _capInsets);
    _imageTextureSize = _imageRenderer->getOriginalSize();
    // The new frame must take on the widget's current colour and opacity.
    updateChildrenDisplayedRGBA();
    updateContentSizeWithTextureSize(_imageTextureSize);
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _imageRenderer->setScale9Enabled(enabled);
    // Nine-slice means "this size, whatever the image": the current size is kept as the fixed one.
    ignoreContentAdaptWithSize(!enabled);
}

void ImageView::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    _imageRenderer->setCapInsets(capInsets);
}

void ImageView::onSizeChanged() {
    // Guards against a size change that comes before init() has made the renderer.
    if (!_imageRenderer) return;
    _imageRenderer->setPreferredSize(_contentSize);
    _imageRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

}  // namespace engine
