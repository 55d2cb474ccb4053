#include "app/BackgroundPause.h"

#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Scene.h"

void notifyEnterBackground(engine::Scene* scene) {
    if (!scene) return;
    // Held while they are told: a screen may add or remove children as it pauses.
    const std::vector<engine::RefPtr<engine::Node>> children(scene->getChildren().begin(), scene->getChildren().end());
    for (const engine::RefPtr<engine::Node>& child : children) {
        if (auto* screen = dynamic_cast<BackgroundPause*>(child.get())) screen->applicationDidEnterBackground();
    }
}
