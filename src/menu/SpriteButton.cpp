/*
 * Sets up an engine button from sprite frames passed in directly, telling the engine to treat them
 * as sheet frames.
 */
#include "menu/SpriteButton.h"

#include "engine/render/SpriteFrame.h"

SpriteButton* SpriteButton::create(engine::SpriteFrame* normal, engine::SpriteFrame* pressed,
                                   engine::SpriteFrame* disabled) {
    return engine::createAutoreleased<SpriteButton>(normal, pressed, disabled);
}

bool SpriteButton::init(engine::SpriteFrame* normal, engine::SpriteFrame* pressed, engine::SpriteFrame* disabled) {
    // The missing normal frame is caught before the engine's own set-up starts. The other two
    // images are optional and simply stay unset.
    if (!normal || !engine::Button::init()) return false;
    setupNormalTexture(normal, TextureResType::PLIST);
    if (pressed) setupPressedTexture(pressed, TextureResType::PLIST);
    if (disabled) setupDisabledTexture(disabled, TextureResType::PLIST);
    return true;
}
