/*
 * Resolves an image name to a sprite frame: PLIST names are looked up in the sprite-frame cache,
 * other types are loaded through the texture cache and wrapped in a frame.
 */
#include "engine/ui/UiImages.h"

#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine::ui {

SpriteFrame* loadImageFrame(const std::string& name, Widget::TextureResType type, const char* who) {
    if (type == Widget::TextureResType::PLIST) {
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (!frame) log("%s: no sprite frame named \"%s\"", who, name.c_str());
        return frame;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(name);
    if (!texture) {
        log("%s: cannot load the image \"%s\"", who, name.c_str());
        return nullptr;
    }
    // The texture comes from the cache, but each call makes a new frame around it.
    return SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

}  // namespace engine::ui
