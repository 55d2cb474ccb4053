#pragma once
// Sprite-sheet frames by name for the screens: the in-game sheet in a level, the menu sheet in the menus.

#include <string>

namespace engine {
class SpriteFrame;
}

// The frame of that name in the sprite-frame cache; never null. A name no loaded sheet holds is
// reported like a missing texture (a message box, once per name) and shows the error texture.
engine::SpriteFrame* getSpriteFrameSafe(const std::string& name);
