#pragma once
// The application object: the engine calls its three handlers. It owns no game state.

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Math.h"
#include "engine/platform/Application.h"

namespace engine {
class GLView;
class Scene;
}  // namespace engine

class GameApplication : public engine::Application {
public:
    GameApplication();
    ~GameApplication() override;

    // Start-up: configuration, design resolution, in-game sheet, first scene. False (with a message
    // box, a log line and exit status 1) when the configuration cannot be read.
    bool applicationDidFinishLaunching() override;
    // No frames are updated or drawn in the background; the running scene's screens are told first.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // 1280 wide, the height following the frame's aspect ratio: 1280 / (fw / fh) in single precision.
    static engine::Size designResolutionFor(const engine::Size& frameSize);

    // The main menu scene (null when it cannot be built). Until the menus exist it is a placeholder.
    static engine::Scene* createMainMenuScene();
    static void setMainMenuFactory(std::function<engine::Scene*()> factory);

    // Scenes started instead of the first scene by "--demo NAME" (development galleries).
    static void registerDemo(const std::string& name, std::function<engine::Scene*()> factory);

    // The scene that "--level STAGE LEVEL" starts instead of the first scene: that level of world 0 in
    // the game scene. The factory returns null when the catalogue has no such level.
    static void setLevelSceneFactory(std::function<engine::Scene*(int world, int stage, int level)> factory);

private:
    std::unique_ptr<engine::GLView> _ownView;  // only when the engine had no view at launch
};
