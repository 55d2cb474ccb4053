// The game's executable: parses the options and runs the application.

#include <cstdio>
#include <string>

#include "app/EngineDemo.h"
#include "app/GameApplication.h"
#include "app/SplashScreen.h"
#include "demo/WidgetGallery.h"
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
    GameApplication::setLevelSceneFactory(
        [](int world, int stage, int level) { return LevelHost::scene(world, stage, level); });
    // The splash makes the shared background while the logo shows, so that the first level opens fast.
    SplashScreen::setPrepareBackgroundHandler(
        [] { ProceduralBackground::getOrCreateGlobalBackground(true); });
    return application.run(options);
}
