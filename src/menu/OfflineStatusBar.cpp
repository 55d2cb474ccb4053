/*
 * Builds a paper strip that starts 100 units inside the right edge of the screen, lays a frame and
 * a user button on it, and tints both on request. The frame and the button are children of the
 * strip, so their positions are local to it and moving the strip moves them too. The button's
 * touches end in a handler that writes a single log line.
 */
#include "menu/OfflineStatusBar.h"

#include "app/SpriteFrames.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "level/TexturedPolygon.h"
#include "menu/SpriteButton.h"

OfflineStatusBar* OfflineStatusBar::create(float yOffset) {
    return engine::createAutoreleased<OfflineStatusBar>(yOffset);
}

bool OfflineStatusBar::init(float yOffset) {
    if (!engine::Layer::init()) return false;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    _strip = createPaperBackground(engine::Rect(8.f, 5.f, 892.f, 90.f), false, engine::Vec2(4.f, 0.f),
                                   engine::Size(900.f, 100.f));
    const engine::Size strip = _strip->getContentSize();
    // The position is the strip's centre. With a strip 900 wide on a screen 1280 wide, x is 1280 +
    // 450 - 100 = 1630, so its left edge is at 1180 and 100 units show. A positive yOffset lifts
    // the strip.
    _strip->setPosition(visible.width + strip.width / 2.f - 100.f, visible.height - strip.height / 2.f + yOffset);
    addChild(_strip);

    _foreground = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("statusbarforeground.png"));
    _foreground->setPosition(strip.width / 2.f, strip.height / 2.f);
    _strip->addChild(_foreground);

    engine::SpriteFrame* user = getSpriteFrameSafe("userbutton.png");
    _userButton = SpriteButton::create(user, user);
    _userButton->setScale(0.6f);
    const engine::Size button = _userButton->getContentSize();
    _userButton->setPosition(button.width / 2.f + 2.f, button.height / 2.f - 15.f);
    _userButton->addTouchEventListener(
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { toggle(sender, type); });
    _strip->addChild(_userButton);
    return true;
}

void OfflineStatusBar::toggle(engine::Ref* /*sender*/, engine::Widget::TouchEventType event) {
    // The listener passes on each touch phase, so without this check one tap would log more than
    // once.
    if (event != engine::Widget::TouchEventType::ENDED) return;
    engine::log("The account tab is not available: the game has no record server client");
}

void OfflineStatusBar::changeColor(const engine::Color3B& color) {
    _foreground->runAction(engine::TintTo::create(TINT_SECONDS, color));
    _userButton->runAction(engine::TintTo::create(TINT_SECONDS, color));
}
