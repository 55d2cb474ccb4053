// The game's executable: parses the options and runs the application.

#include <cstdio>
#include <string>

#include "app/EngineDemo.h"
#include "app/GameApplication.h"
#include "app/SplashScreen.h"
#include "demo/WidgetGallery.h"
#include "driver/AutoDrive.h"
#include "engine/base/Log.h"
#include "game/LevelHost.h"
#include "level/ProceduralBackground.h"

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
    GameApplication::setLevelSceneFactory(
        [](int world, int stage, int level) { return LevelHost::scene(world, stage, level); });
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
