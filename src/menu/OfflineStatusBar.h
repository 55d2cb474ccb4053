#pragma once
// The account tab of the menus while the game has no record server client: the paper strip at the top
// right edge of which only its end shows, with the user button on it. There is no account to show, so
// the button only logs that sign-in is not available; the tab follows the menu colour like the others.

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

class SpriteButton;

namespace engine {
class Sprite;
}

class OfflineStatusBar : public engine::Layer {
public:
    static constexpr float TINT_SECONDS = 1.f;

    static OfflineStatusBar* create(float yOffset);
    using engine::Layer::init;
    virtual bool init(float yOffset);

    void toggle(engine::Ref* sender, engine::Widget::TouchEventType event);
    // Tints the strip's frame and the user button over a second.
    void changeColor(const engine::Color3B& color);

    engine::Sprite* getStrip() const { return _strip; }
    engine::Sprite* getForeground() const { return _foreground; }
    SpriteButton* getUserButton() const { return _userButton; }

private:
    engine::Sprite* _strip = nullptr;
    engine::Sprite* _foreground = nullptr;
    SpriteButton* _userButton = nullptr;
};
