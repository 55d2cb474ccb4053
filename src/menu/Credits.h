#pragma once
// The credits card: the people and software behind the game in a list that scrolls slowly upwards in a
// window of the card, over and over (a second's wait, 400 units up in 10 s, two seconds' wait, back
// down at once). Any tap closes it.
//
// Desktop players: the mouse wheel takes over from the automatic scroll and moves the list by hand,
// 40 units a notch, within the same 400 units.

#include <vector>

#include "menu/PopUpCard.h"

namespace engine {
class ClippingRectangleNode;
}

class Credits : public PopUpCard {
public:
    static constexpr float SCROLL = 400.f;
    static constexpr float SCROLL_SECONDS = 10.f;
    static constexpr float WHEEL_STEP = 40.f;

    static Credits* create(const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(const engine::Color3B& color);

    engine::ClippingRectangleNode* getWindow() const { return _window; }
    engine::Layer* getScrollLayer() const { return _scrollLayer; }
    const std::vector<engine::Label*>& getLines() const { return _lines; }

    // Notches as the wheel gives them: positive (up) back towards the top of the list.
    void wheelScrolled(float notches);

private:
    void touchEnded(engine::Touch* touch) override;

    engine::ClippingRectangleNode* _window = nullptr;
    engine::Layer* _scrollLayer = nullptr;
    float _listTop = 0.f;                // the scrolling layer's place with the list at its start
    std::vector<engine::Label*> _lines;  // children of the scrolling layer, top to bottom
};
