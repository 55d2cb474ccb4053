#pragma once
// The application object: the engine calls its three handlers. It owns no game state.

#include <functional>

#include "engine/base/Math.h"
#include "engine/platform/Application.h"

namespace engine {
class Scene;
}

class GameApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // 1280 wide, the height following the frame's aspect ratio (1280 / (fw / fh), single precision).
    static engine::Size designResolutionFor(const engine::Size& frameSize);

    // The main menu scene (null when it cannot be built). Until the menus exist it is a placeholder.
    static engine::Scene* createMainMenuScene();
    static void setMainMenuFactory(std::function<engine::Scene*()> factory);
};
