#pragma once
// What the options and credits cards share: a paper card of 440 x 440 in the middle of the screen with
// its frame and title in the given colour, over a layer of the screen's size that swallows every touch
// so that nothing behind the card reacts while it is open.

#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"

namespace engine {
class Label;
class Sprite;
class Touch;
}  // namespace engine

class PopUpCard : public engine::Layer {
public:
    static constexpr const char* SWALLOW_NAME = "swallow";

    engine::Layer* getInnerLayer() const { return _innerLayer; }
    engine::Layer* getSwallowLayer() const { return _swallowLayer; }
    engine::Sprite* getCard() const { return _card; }
    engine::Sprite* getCardForeground() const { return _cardForeground; }
    engine::Label* getTitle() const { return _title; }
    // Removes the card from its parent.
    void closePopUp();

protected:
    // The card, its frame and title in `color`; false when the layer cannot be made.
    bool initCard(const engine::Color3B& color, const std::string& title);
    // The swallowing layer's touch end (the card's own rule of closing).
    virtual void touchEnded(engine::Touch* touch) = 0;

    engine::Size _visibleSize;
    std::string _font;
    engine::Color3B _color;

private:
    engine::Layer* _innerLayer = nullptr;
    engine::Layer* _swallowLayer = nullptr;
    engine::Sprite* _card = nullptr;
    engine::Sprite* _cardForeground = nullptr;
    engine::Label* _title = nullptr;
};
