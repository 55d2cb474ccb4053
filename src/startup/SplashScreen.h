#pragma once
// The maker's logo fading in and out on white while the shared background is prepared; hands over to
// the main menu after 3.5 s.

#include <functional>

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

class SplashScreen : public engine::Layer {
public:
    static constexpr const char* LOGO_PATH = "UserInterface/lumvale.png";

    // A new scene holding one splash layer that hands over to the scene `next` makes (the main menu).
    static engine::Scene* scene(std::function<engine::Scene*()> next);
    static SplashScreen* create(std::function<engine::Scene*()> next);
    using engine::Layer::init;
    virtual bool init(std::function<engine::Scene*()> next);

    // End of the logo animation: fades through white into the main menu.
    void redirect();
    // One-shot on the first frame: prepares the shared procedural background (detached), so that the
    // menus find it ready.
    void initBackground(float dt);

private:
    std::function<engine::Scene*()> _next;
};
