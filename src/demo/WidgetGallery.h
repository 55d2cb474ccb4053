#pragma once
// The widget gallery (`inkstride --demo widgets`): every engine widget on one screen, laid out in
// columns with captions, so that a person can look at them and try them. Touches on any widget show
// up in the line at the bottom. Everything that moves is stepped by the engine's frame time, so a run
// with a fixed frame time and seed draws the same frames every time (the end-to-end test relies on it).

#include <string>

#include "engine/scene/Layer.h"

namespace engine {
class Label;
class LoadingBar;
class Node;
class ParticleSystem;
class Scene;
}  // namespace engine

namespace demo {

class WidgetGallery : public engine::Layer {
public:
    static engine::Scene* createScene();
    static WidgetGallery* create();
    bool init() override;
    void update(float dt) override;

private:
    void addHeading(const std::string& text, float x, float y);
    engine::Label* addCaption(const std::string& text, float x, float y, engine::Node* parent = nullptr);
    void addButtons(float x);
    void addImagesAndLayouts(float x);
    void addList(float x);
    void addBarsAndClipping(float x);
    void showEvent(const std::string& text);

    std::string _font;
    engine::Label* _status = nullptr;
    engine::Label* _sliderCaption = nullptr;
    engine::Label* _listCaption = nullptr;
    engine::LoadingBar* _animatedBar = nullptr;
    engine::Node* _spinningInLayout = nullptr;
    engine::Node* _spinningInClip = nullptr;
    float _time = 0.f;
};

}  // namespace demo
