// The game's executable: parses the options and runs the application.

#include <cstdio>
#include <string>

#include "app/EngineDemo.h"
#include "app/GameApplication.h"
#include "app/SplashScreen.h"
#include "demo/WidgetGallery.h"
#include "engine/base/Log.h"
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
    return application.run(options);
}
