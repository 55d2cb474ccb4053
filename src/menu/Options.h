#pragma once
// The options card: whether the level background is pre-rendered (taken over by the next level that is
// built), and the music and sound switches. Every switch is stored at once. A tap outside the card
// closes it; a tap on the card's paper does nothing.

#include "engine/ui/Widget.h"
#include "menu/PopUpCard.h"

namespace engine {
class Button;
}

class Options : public PopUpCard {
public:
    static Options* create(const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(const engine::Color3B& color);

    // Touch ended: flip the stored switch and show its new state.
    void preRenderBackgroundPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void musicPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void soundPressed(engine::Ref* sender, engine::Widget::TouchEventType event);

    engine::Button* getPreRenderButton() const { return _preRenderButton; }
    engine::Label* getDescription() const { return _description; }
    // "on" or "off".
    engine::Label* getOnOffLabel() const { return _onOffLabel; }
    engine::Button* getMusicButton() const { return _musicButton; }
    engine::Button* getSoundButton() const { return _soundButton; }

    // "on" or "off".
    static const char* onOff(bool on) { return on ? "on" : "off"; }

private:
    void touchEnded(engine::Touch* touch) override;
    void showSwitches();

    engine::Button* _preRenderButton = nullptr;
    engine::Label* _description = nullptr;
    engine::Label* _onOffLabel = nullptr;
    engine::Button* _musicButton = nullptr;
    engine::Button* _soundButton = nullptr;
};
