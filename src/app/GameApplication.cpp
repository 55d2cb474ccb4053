/*
 * Brings the game up: it opens a view if the director has none, loads the configuration, sets the
 * design size and hands the first scene to the director. Scene factories and named demos sit in
 * process-wide registries, which must be filled before applicationDidFinishLaunching reads them. A
 * named demo wins over a requested level, which wins over the menu or splash screen. A step that
 * fails returns false before runWithScene is reached.
 */
#include "app/GameApplication.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

#include "app/AssetLoading.h"
#include "app/BackgroundPause.h"
#include "app/GameConfiguration.h"
#include "app/PlaceholderMenu.h"
#include "app/SplashScreen.h"
#include "engine/base/Log.h"
#include "engine/platform/GLView.h"
#include "engine/platform/MessageBox.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

// The function-local static is built on the first call, so a factory can be set even from another
// file's static initialiser. Returning a reference lets one accessor serve both reading and
// assigning.
std::function<engine::Scene*()>& mainMenuFactory() {
    static std::function<engine::Scene*()> factory;
    return factory;
}

std::function<engine::Scene*(int, int, int)>& levelSceneFactory() {
    static std::function<engine::Scene*(int, int, int)> factory;
    return factory;
}

std::map<std::string, std::function<engine::Scene*()>>& demos() {
    static std::map<std::string, std::function<engine::Scene*()>> registry;
    return registry;
}

// The value after "--demo" among the game's own options; empty when there is none.
std::string requestedDemo(const std::vector<std::string>& extra) {
    // The bound keeps i + 1 valid, so a trailing "--demo" without a value counts as absent. The
    // first match wins.
    for (size_t i = 0; i + 1 < extra.size(); ++i) {
        if (extra[i] == "--demo") return extra[i + 1];
    }
    return {};
}

// "--level STAGE LEVEL" among the game's own options: false when absent; `error` set when malformed.
bool requestedLevel(const std::vector<std::string>& extra, int& stage, int& level, std::string& error) {
    for (size_t i = 0; i < extra.size(); ++i) {
        if (extra[i] != "--level") continue;
        // strtol takes leading blanks and a sign, so "+7" passes, while "7x" leaves end at the x
        // and "-1" fails the range test. errno is cleared first because strtol sets it on overflow
        // but does not reset it.
        auto number = [](const std::string& text, int& out) {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || errno != 0 || value < 0 || value > 1000000) return false;
            out = static_cast<int>(value);
            return true;
        };
        // The size test comes first so that both lookups stay inside the list. With just "--level
        // 2", i + 2 equals the size and the error is set.
        if (i + 2 >= extra.size() || !number(extra[i + 1], stage) || !number(extra[i + 2], level)) {
            error = "--level needs two whole numbers: STAGE LEVEL (counted from 0)";
        }
        // True means the option was present, even if malformed, so the caller must test error
        // before it uses stage and level.
        return true;
    }
    return false;
}

}  // namespace

// Defined here because the header only forward-declares GLView, and the unique_ptr member needs
// the complete type to delete it.
GameApplication::GameApplication() = default;
GameApplication::~GameApplication() = default;

engine::Size GameApplication::designResolutionFor(const engine::Size& frameSize) {
    float aspect = frameSize.width / frameSize.height;
    // A 1920 x 1080 frame gives 720 and a 2048 x 1536 frame gives 960. A zero width makes the
    // height infinite, a zero height makes it 0, and both together make it NaN; the test below
    // catches all three.
    float height = 1280.f / aspect;
    // A degenerate frame (no surface yet) keeps the 16:9 design.
    if (!std::isfinite(height) || height <= 0.f) height = 720.f;
    return {1280.f, height};
}

engine::Scene* GameApplication::createMainMenuScene() {
    if (mainMenuFactory()) return mainMenuFactory()();
    return PlaceholderMenu::scene();
}

void GameApplication::setMainMenuFactory(std::function<engine::Scene*()> factory) {
    mainMenuFactory() = std::move(factory);
}

void GameApplication::setLevelSceneFactory(std::function<engine::Scene*(int, int, int)> factory) {
    levelSceneFactory() = std::move(factory);
}

void GameApplication::registerDemo(const std::string& name, std::function<engine::Scene*()> factory) {
    demos()[name] = std::move(factory);
}

bool GameApplication::applicationDidFinishLaunching() {
    const engine::RunOptions& options = getOptions();

    // 1. The GL view.
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    if (!view) {
        engine::GLView::Options viewOptions;
        viewOptions.title = "Inkstride";
        viewOptions.width = options.width;
        viewOptions.height = options.height;
        viewOptions.headless = options.headless;
        std::string error;
        _ownView = engine::GLView::create(viewOptions, error);
        if (!_ownView) {
            engine::log("Cannot open the game's window: %s", error.c_str());
            return false;
        }
        // The director receives a plain pointer while _ownView keeps the ownership, so this object
        // must outlive the director's use of the view.
        view = _ownView.get();
        director->setOpenGLView(view);
    }

    // A development gallery ("--demo NAME") needs no configuration.
    std::function<engine::Scene*()> demo;
    if (std::string name = requestedDemo(options.extra); !name.empty()) {
        auto it = demos().find(name);
        if (it != demos().end()) {
            demo = it->second;
        } else {
            engine::log("No demo named \"%s\"; starting the game", name.c_str());
        }
    }

    // 2. The configuration; the game cannot run without it.
    GameConfiguration* configuration = nullptr;
    // With a demo, configuration stays null. Code further down may dereference it only on branches
    // where demo is empty.
    if (!demo) {
        configuration = GameConfiguration::get();
        if (!configuration->isLoaded()) {
            engine::log("Cannot start: %s", configuration->getLoadError().c_str());
            engine::showMessageBox("Configuration error", "The game cannot start.\n" + configuration->getLoadError());
            setExitStatus(1);
            return false;
        }
        if (configuration->isDevelopmentUIEnabled()) director->setDisplayStats(true);
    }

    // 3. Design resolution: always 1280 wide.
    engine::Size design = designResolutionFor(view->getFrameSize());
    view->setDesignResolutionSize(design.width, design.height, engine::ResolutionPolicy::SHOW_ALL);

    // 4. The start-up marker in the log.
    engine::log("starteedd");

    // 5. The in-game sheet stays in the cache for the life of the process.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("UserInterface/ingame.plist",
                                                                     getCompressedTexturePath("UserInterface/ingame"));

    // 6. The first scene.
    engine::Scene* first = nullptr;
    int stage = 0, level = 0;
    std::string levelError;
    if (demo) {
        first = demo();
    } else if (levelSceneFactory() && requestedLevel(options.extra, stage, level, levelError)) {
        // Checked before the factory runs, because a bad second number leaves stage set and level
        // still 0.
        if (!levelError.empty()) {
            engine::log("Cannot start: %s", levelError.c_str());
            setExitStatus(2);
            return false;
        }
        first = levelSceneFactory()(0, stage, level);
        // A null scene is not returned from here: it falls through to the common check below,
        // which sets exit status 1.
        if (!first) engine::log("Cannot start: no level %d %d in world 0 of the catalogue", stage, level);
    } else {
        first = configuration->isDevelopmentUIEnabled() ? createMainMenuScene() : SplashScreen::scene();
    }
    if (!first) {
        engine::log("Cannot build the first scene");
        setExitStatus(1);
        return false;
    }
    director->runWithScene(first);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director* director = engine::Director::getInstance();
    // The game scene pauses a run in progress, so that the player comes back to a pause menu.
    notifyEnterBackground(director->getRunningScene());
    director->stopAnimation();
}

// Only the animation restarts. A run that was paused on the way to the background is not resumed
// here.
void GameApplication::applicationWillEnterForeground() { engine::Director::getInstance()->startAnimation(); }
