// The game's executable: parses the options and runs the application.

#include <cstdio>
#include <string>

#include "app/EngineDemo.h"
#include "app/GameApplication.h"
#include "app/SplashScreen.h"
#include "demo/WidgetGallery.h"
#include "driver/AutoDrive.h"
#include "engine/base/Log.h"
#include "game/Game.h"
#include "ingame/IngameScreens.h"
#include "level/ProceduralBackground.h"

namespace {

// Until the menus exist, every way out of a level leads to the placeholder main menu.
class PlaceholderNavigation : public GameNavigation {
public:
    engine::Scene* createLevelSelectionScene(int page, int stage, const engine::Color3B& /*color*/) override {
        engine::log("Level selection (page %d of stage %d): the main menu stands in for it", page, stage);
        return GameApplication::createMainMenuScene();
    }
    engine::Scene* createMainMenuScene() override { return GameApplication::createMainMenuScene(); }
    engine::Node* createMenuBar(const engine::Color3B& /*color*/) override { return nullptr; }
};

}  // namespace

int main(int argc, char** argv) {
    engine::RunOptions options;
    std::string error;
    if (!engine::parseRunOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return error == engine::runOptionsUsage() ? 0 : 2;
    }
    engine::log("Inkstride is starting");
    GameApplication application;
    GameApplication::registerDemo("engine", &EngineDemo::scene);
    GameApplication::registerDemo("widgets", &demo::WidgetGallery::createScene);
    // The splash builds the shared paper-and-dots background early, so the menus find it ready.
    SplashScreen::setPrepareBackgroundHandler([] { ProceduralBackground::getOrCreateGlobalBackground(true); });
    // The level's screens; no record server client yet.
    PlaceholderNavigation navigation;
    OfflinePlay online;
    IngameScreens screens(IngameServices{&navigation, &online});
    GameApplication::setLevelSceneFactory(
        [&screens](int world, int stage, int level) { return Game::scene(world, stage, level, &screens); });
    // "--drive [PRESET]": the level driver plays the level of "--level".
    for (size_t i = 0; i < options.extra.size(); ++i) {
        if (options.extra[i] != "--drive") continue;
        const bool named = i + 1 < options.extra.size() && options.extra[i + 1].rfind("--", 0) != 0;
        const std::string preset = named ? options.extra[i + 1] : "racing";
        if (!startAutoDrive(preset)) {
            std::fprintf(stderr, "no driver preset named \"%s\"\n", preset.c_str());
            return 2;
        }
    }
    return application.run(options);
}
