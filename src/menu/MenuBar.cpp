/*
 * Builds a sliding bar of buttons at the screen edge and opens pop-ups from it. The bar and its
 * buttons hang from an inner layer, so moving that layer slides everything together. One open flag
 * decides the direction of the slide and which of the two toggle buttons is live. Pop-ups are not
 * children of the bar while it has a parent; they are found again by name, and opening one closes
 * the one before.
 */
#include "menu/MenuBar.h"

#include <algorithm>

#include "app/SpriteFrames.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "level/TexturedPolygon.h"
#include "menu/Credits.h"
#include "menu/Options.h"
#include "menu/SpriteButton.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

constexpr int Z_LOWEST_POP_UP = 10;

// Passes the same frame for both images of the button. The scale does not enter getContentSize, so
// the layout in init works with unscaled sizes.
SpriteButton* makeButton(const char* frame, float scale) {
    engine::SpriteFrame* image = getSpriteFrameSafe(frame);
    SpriteButton* button = SpriteButton::create(image, image);
    button->setScale(scale);
    return button;
}

}  // namespace

MenuBar* MenuBar::create(float yOffset) { return engine::createAutoreleased<MenuBar>(yOffset); }

bool MenuBar::init(float yOffset) {
    if (!engine::Layer::init()) return false;
    _open = false;
    _color = engine::Color3B::WHITE;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();

    // The outer layer stays in place, and toggle moves only the inner one.
    _outerLayer = engine::Layer::create();
    addChild(_outerLayer, 0);
    _innerLayer = engine::Layer::create();
    _outerLayer->addChild(_innerLayer);

    _bar = createPaperBackground(engine::Rect(8.f, 5.f, 892.f, 90.f), false, engine::Vec2(4.f, 0.f),
                                 engine::Size(900.f, 100.f));
    const engine::Size bar = _bar->getContentSize();
    // Puts the left edge 100 units inside the screen: a bar 900 wide on a screen 1280 wide is
    // centred at 1630 and begins at 1180. The rest stays beyond the right edge until toggle slides
    // it in. yOffset lifts the bar from the bottom.
    _bar->setPosition(visible.width + bar.width / 2.f - 100.f, bar.height / 2.f + yOffset);
    _innerLayer->addChild(_bar);

    _barForeground = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("statusbarforeground.png"));
    _barForeground->setPosition(bar.width / 2.f, bar.height / 2.f);
    _bar->addChild(_barForeground);

    // Connects a button to a member function and makes it a child of the bar, so button positions
    // are relative to the bar's lower left corner.
    auto handle = [this](SpriteButton* button, void (MenuBar::*handler)(engine::Ref*, TouchEventType)) {
        button->addTouchEventListener(
            [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
        _bar->addChild(button);
    };
    _settingsButton = makeButton("settingsbutton.png", 0.6f);
    const engine::Size settings = _settingsButton->getContentSize();
    _settingsButton->setPosition(settings.width / 2.f + 2.f, settings.height / 2.f - 15.f);
    handle(_settingsButton, &MenuBar::toggle);

    _closeButton = makeButton("nextlevelbutton.png", 0.6f);
    const engine::Size close = _closeButton->getContentSize();
    _closeButton->setPosition(close.width / 2.f + 8.f, close.height / 2.f - 15.f);
    // Lies almost where the settings button is, so only one of the two may be visible and
    // touchable at a time. This start state matches _open = false.
    _closeButton->setVisible(false);
    _closeButton->setTouchEnabled(false);
    handle(_closeButton, &MenuBar::toggle);

    // Each 0.7-scale button lies a fixed distance right of the one before, at its own half height.
    auto place = [](SpriteButton* button, const SpriteButton* before, float distance) {
        const engine::Size own = button->getContentSize();
        button->setPosition(before->getPositionX() + distance, own.height / 2.f - 15.f);
    };
    _creditsButton = makeButton("creditsbutton.png", 0.7f);
    place(_creditsButton, _settingsButton, 90.f);
    handle(_creditsButton, &MenuBar::creditsPressed);
    _optionsButton = makeButton("optionsbutton.png", 0.7f);
    place(_optionsButton, _creditsButton, 80.f);
    handle(_optionsButton, &MenuBar::optionsPressed);
    _quitButton = makeButton("closeappbutton.png", 0.7f);
    place(_quitButton, _optionsButton, 85.f);
    handle(_quitButton, &MenuBar::closeApp);
    return true;
}

// Stores the target colour at once, so a pop-up opened during the fade already gets the new
// colour.
void MenuBar::changeColor(const engine::Color3B& color) {
    _color = color;
    for (engine::Node* node : {static_cast<engine::Node*>(_barForeground), static_cast<engine::Node*>(_settingsButton),
                               static_cast<engine::Node*>(_closeButton), static_cast<engine::Node*>(_optionsButton),
                               static_cast<engine::Node*>(_creditsButton), static_cast<engine::Node*>(_quitButton)}) {
        node->runAction(engine::TintTo::create(TINT_SECONDS, color));
    }
}

// The immediate form of changeColor: it covers the same six nodes but runs no action. A new tinted
// button has to be added to both lists.
void MenuBar::setDefaultColor(const engine::Color3B& color) {
    _color = color;
    for (engine::Node* node : {static_cast<engine::Node*>(_barForeground), static_cast<engine::Node*>(_settingsButton),
                               static_cast<engine::Node*>(_closeButton), static_cast<engine::Node*>(_optionsButton),
                               static_cast<engine::Node*>(_creditsButton), static_cast<engine::Node*>(_quitButton)}) {
        node->setColor(color);
    }
}

// The two moves are relative and of equal size, so an opening and a closing cancel out and the
// layer returns to its place. The flag and the buttons switch when the slide starts, not when it
// ends.
void MenuBar::toggle(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    if (_open) {
        _innerLayer->runAction(
            engine::EaseOut::create(engine::MoveBy::create(SLIDE_SECONDS, engine::Vec2(SLIDE, 0.f)), EASE_RATE));
    } else {
        _innerLayer->runAction(
            engine::EaseIn::create(engine::MoveBy::create(SLIDE_SECONDS, engine::Vec2(-SLIDE, 0.f)), EASE_RATE));
    }
    _open = !_open;
    _closeButton->setVisible(_open);
    _closeButton->setTouchEnabled(_open);
    _settingsButton->setVisible(!_open);
    _settingsButton->setTouchEnabled(!_open);
}

// The pop-up takes the colour stored at this moment; a later changeColor here does not reach it.
void MenuBar::creditsPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    openPopUp(Credits::create(_color));
}

void MenuBar::optionsPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    openPopUp(Options::create(_color));
}

void MenuBar::closeApp(engine::Ref* /*sender*/, TouchEventType /*event*/) {
    engine::log("Quit pressed: the game ends");
    engine::Director::getInstance()->end();
}

// Prefers the parent, so that a pop-up can lie over the bar's siblings and does not depend on the
// bar's own z order. Without a parent the bar itself holds it, which needs the const_cast as the
// method is const.
engine::Node* MenuBar::popUpPlace() const { return getParent() ? getParent() : const_cast<MenuBar*>(this); }

// Looks the pop-up up each time instead of keeping a pointer, so one that has removed itself
// leaves nothing stale behind.
engine::Node* MenuBar::getOpenPopUp() const { return popUpPlace()->getChildByName(POP_UP_NAME); }

// The result tells the caller whether there was anything to close.
bool MenuBar::closeOpenPopUp() {
    engine::Node* popUp = getOpenPopUp();
    if (!popUp) return false;
    popUp->removeFromParent();
    return true;
}

// A null pop-up returns before anything is closed, so the open one stays. Otherwise the old one
// goes first, which keeps the name unique for getOpenPopUp and leaves its z order out of the
// search below.
void MenuBar::openPopUp(engine::Node* popUp) {
    if (!popUp) return;
    closeOpenPopUp();
    engine::Node* place = popUpPlace();
    int z = Z_LOWEST_POP_UP;
    // Ends one above the highest child, but not below 10: children at 0, 3 and 12 give 13, while
    // children at 0 and 3 give 10.
    for (const engine::Node* child : place->getChildren()) z = std::max(z, child->getLocalZOrder() + 1);
    place->addChild(popUp, z, POP_UP_NAME);
}
