#include "app/SpriteFrames.h"

#include "app/AssetLoading.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/system/MessageBox.h"

engine::SpriteFrame* getSpriteFrameSafe(const std::string& name) {
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(name)) return frame;
    engine::showMessageBox("Sprite frame missing",
                           "Can't find sprite frame " + name + "\nShowing the error texture instead.");
    engine::Texture2D* texture = loadTextureSafe("");
    engine::SpriteFrame* frame =
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(engine::Vec2::ZERO, texture->getContentSize()));
    // Kept under the missing name, so that the box comes once and every screen shows the same stand-in.
    cache->addSpriteFrame(frame, name);
    return frame;
}
