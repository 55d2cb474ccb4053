#pragma once
// The help overlay: a picture of the split screen across the whole width with arrows and short texts
// that explain the controls of a level (pause, boost, clock, steering up and down). Everything is
// tinted with the colour it is made with. The in-level menu lays it over the level and takes it away.

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"

class Help : public engine::Layer {
public:
    static constexpr const char* SPLIT_SCREEN_TEXTURE = "UserInterface/others/splitscreen.png";

    static Help* create(const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(const engine::Color3B& color);
};
