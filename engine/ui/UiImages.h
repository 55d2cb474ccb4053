#pragma once
// How widgets find their images: a file through the texture cache, or a frame of the sprite-frame
// cache. Internal to engine/ui.

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class SpriteFrame;

namespace ui {

// A frame for the whole file (LOCAL) or the named cached frame (PLIST); null and one log line naming
// `who` when there is none. The returned frame is autoreleased or owned by the cache.
SpriteFrame* loadImageFrame(const std::string& name, Widget::TextureResType type, const char* who);

}  // namespace ui
}  // namespace engine
