#pragma once
// The credits card: the people and software behind the game in a list that scrolls slowly upwards in a
// window of the card, over and over (a second's wait, 400 units up in 10 s, two seconds' wait, back
// down at once). Any tap closes it.

#include <vector>

#include "menu/PopUpCard.h"

namespace engine {
class ClippingRectangleNode;
}

class Credits : public PopUpCard {
public:
    static constexpr float SCROLL = 400.f;
    static constexpr float SCROLL_SECONDS = 10.f;

    static Credits* create(const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(const engine::Color3B& color);

    engine::ClippingRectangleNode* getWindow() const { return _window; }
    engine::Layer* getScrollLayer() const { return _scrollLayer; }
    const std::vector<engine::Label*>& getLines() const { return _lines; }

private:
    void touchEnded(engine::Touch* touch) override;

    engine::ClippingRectangleNode* _window = nullptr;
    engine::Layer* _scrollLayer = nullptr;
    std::vector<engine::Label*> _lines;  // children of the scrolling layer, top to bottom
};
