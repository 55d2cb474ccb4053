#pragma once
// The maker's logo fading in and out on white while the shared background is prepared; hands over to
// the main menu after 3.5 s.

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

class SplashScreen : public engine::Layer {
public:
    static constexpr const char* LOGO_PATH = "UserInterface/lumvale.png";

    // A new scene holding one splash layer.
    static engine::Scene* scene();
    static SplashScreen* create();
    bool init() override;

    // End of the logo animation: fades through white into the main menu.
    void redirect();
    // One-shot once the first frame is shown: loads the in-game sheet and prepares the shared procedural
    // background (detached) and the finish picture, so that the menus and the first level find them.
    void initBackground(float dt);
};
