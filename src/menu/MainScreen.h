#pragma once
// The title screen: the game's name on a paper plate, the Play button, and the three sign-in buttons
// (Google, Facebook, Twitter) under a "connect" caption. It takes the menu colour (the sign-in
// buttons keep their own). Play opens the stage selection: on the first stage the very first time,
// on the second one ever after.
//
// The sign-in buttons have nothing to open while the game has no record server client: they log so.

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

class MainMenu;
class SpriteButton;

namespace engine {
class Label;
class Layout;
class Sprite;
}  // namespace engine

class MainScreen : public engine::Layer {
public:
    static constexpr float TINT_SECONDS = 2.f;

    static MainScreen* create(MainMenu* menu, const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(MainMenu* menu, const engine::Color3B& color);

    // Touch ended: the stage selection, on page 1 the first time and page 2 after that.
    void menuPlayPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void googlePressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void facebookPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void twitterPressed(engine::Ref* sender, engine::Widget::TouchEventType event);

    // Tints the title, the Play label and button, the caption and both plates' frames over 2 s.
    void changeColor(const engine::Color3B& color);

    engine::Label* getTitleLabel() const { return _titleLabel; }
    engine::Label* getPlayLabel() const { return _playLabel; }
    engine::Sprite* getTitleForeground() const { return _titleForeground; }
    SpriteButton* getPlayButton() const { return _playButton; }
    engine::Sprite* getConnectForeground() const { return _connectForeground; }
    engine::Label* getConnectLabel() const { return _connectLabel; }
    // 0 Google, 1 Facebook, 2 Twitter.
    SpriteButton* getServiceButton(int service) const { return _serviceButtons[service]; }

private:
    void signInPressed(const char* service, engine::Widget::TouchEventType event);

    engine::Size _windowSize;
    engine::Layout* _container = nullptr;
    MainMenu* _menu = nullptr;  // not owned
    SpriteButton* _serviceButtons[3] = {nullptr, nullptr, nullptr};
    engine::Label* _connectLabel = nullptr;
    engine::Label* _titleLabel = nullptr;
    engine::Label* _playLabel = nullptr;
    engine::Sprite* _titleForeground = nullptr;
    SpriteButton* _playButton = nullptr;
    engine::Sprite* _connectForeground = nullptr;
};
