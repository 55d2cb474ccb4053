#pragma once
// The settings tab at the bottom-right corner of the menus and of the in-level menu: a paper strip of
// which only the left 100 units show, with the settings button. Pressing it slides the strip 280 units
// in and reveals the credits, options and quit buttons (and a close arrow in the settings button's
// place). Credits and options open as cards above everything else of the screen that owns the bar;
// quit ends the game on the first touch.

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

class SpriteButton;

namespace engine {
class Sprite;
}

class MenuBar : public engine::Layer {
public:
    static constexpr float SLIDE = 280.f;
    static constexpr float SLIDE_SECONDS = 0.3f;
    static constexpr float EASE_RATE = 2.f;
    static constexpr float TINT_SECONDS = 1.f;
    static constexpr const char* POP_UP_NAME = "menuBarPopUp";

    // `yOffset`: how far the strip sits above the bottom edge.
    static MenuBar* create(float yOffset);
    using engine::Layer::init;
    virtual bool init(float yOffset);

    // Stores the colour and tints the strip's frame and its five buttons to it over a second.
    void changeColor(const engine::Color3B& color);
    // The same at once.
    void setDefaultColor(const engine::Color3B& color);
    const engine::Color3B& getMenuColor() const { return _color; }

    // --- handlers --------------------------------------------------------------------------------
    // Settings button and close arrow (touch ended): slide in or out.
    void toggle(engine::Ref* sender, engine::Widget::TouchEventType event);
    void creditsPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void optionsPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    // Acts on the first touch event (touch down): the frame loop ends, the store is saved and the
    // process exits with status 0.
    void closeApp(engine::Ref* sender, engine::Widget::TouchEventType event);

    // The credits or options card this bar opened, while it is open (null otherwise).
    engine::Node* getOpenPopUp() const;
    // Closes that card; false when none was open.
    bool closeOpenPopUp();

    bool isOpen() const { return _open; }
    engine::Layer* getInnerLayer() const { return _innerLayer; }
    engine::Sprite* getBar() const { return _bar; }
    engine::Sprite* getBarForeground() const { return _barForeground; }
    SpriteButton* getSettingsButton() const { return _settingsButton; }
    SpriteButton* getCloseButton() const { return _closeButton; }
    SpriteButton* getCreditsButton() const { return _creditsButton; }
    SpriteButton* getOptionsButton() const { return _optionsButton; }
    SpriteButton* getQuitButton() const { return _quitButton; }

private:
    // Puts a card above every other child of the screen that owns the bar (the bar itself when it has
    // no parent yet), so that it also covers the tabs and bars drawn above the menu bar.
    void openPopUp(engine::Node* popUp);
    engine::Node* popUpPlace() const;

    bool _open = false;
    engine::Color3B _color = engine::Color3B::WHITE;
    engine::Layer* _outerLayer = nullptr;  // children of the bar and below
    engine::Layer* _innerLayer = nullptr;
    engine::Sprite* _bar = nullptr;
    engine::Sprite* _barForeground = nullptr;
    SpriteButton* _settingsButton = nullptr;
    SpriteButton* _closeButton = nullptr;
    SpriteButton* _quitButton = nullptr;
    SpriteButton* _optionsButton = nullptr;
    SpriteButton* _creditsButton = nullptr;
};
