#pragma once
// The one button type of the game's screens: the engine's button with its state images set straight
// from sprite frames the screen already holds (frames of a sprite sheet, or paper frames made at run
// time). The frames are recorded as sheet frames, so the button's own size and re-adapt rules treat
// them like images loaded by frame name. Touches, title, colour and enabling are the engine button's.
//
// The content size (and so the touch area) follows the normal image; the pressed and disabled images
// never change it.

#include "engine/ui/Button.h"

namespace engine {
class SpriteFrame;
}

class SpriteButton : public engine::Button {
public:
    // `normal` is required (null gives null); `pressed` and `disabled` may be null. Frames are not owned
    // by the caller's reference: the button's renderers retain what they show.
    static SpriteButton* create(engine::SpriteFrame* normal, engine::SpriteFrame* pressed = nullptr,
                                engine::SpriteFrame* disabled = nullptr);

    using engine::Button::init;
    virtual bool init(engine::SpriteFrame* normal, engine::SpriteFrame* pressed, engine::SpriteFrame* disabled);

    bool hasPressedImage() const { return _pressedTextureLoaded; }
    bool hasDisabledImage() const { return _disabledTextureLoaded; }
};
