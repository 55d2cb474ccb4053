#pragma once
// Stands in for the main menu until the menus exist: a plain sheet of paper colour.

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

class PlaceholderMenu : public engine::Layer {
public:
    static engine::Scene* scene();
    static PlaceholderMenu* create();
    bool init() override;
};
