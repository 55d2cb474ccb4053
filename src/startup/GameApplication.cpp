/*
 * Turns the command-line options into a running game and connects the menus, the levels and the
 * application's life cycle. The options are filled in while the parser runs and are then moved
 * into the application, whose constructor builds the services that level scenes borrow. Launching
 * proceeds in a fixed order: view, web pages, configuration with sound and uploads, design size,
 * in-game sheet, first scene; a failure on the way returns false. Menus and levels create each
 * other through callbacks and a navigation object that both lead back to the application, so it
 * has to outlive the scenes.
 */
#include "startup/GameApplication.h"

#include <cmath>
#include <functional>
#include <map>

#include "app/AssetLoading.h"
#include "app/BackgroundPause.h"
#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "app/SoundManager.h"
#include "cosmetics/ShopContent.h"
#include "demo/EngineDemo.h"
#include "demo/WidgetGallery.h"
#include "driver/AutoDrive.h"
#include "driver/LevelDriver.h"
#include "engine/base/Log.h"
#include "engine/base/OptionParser.h"
#include "engine/network/WebView.h"
#include "engine/platform/GLView.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/MessageBox.h"
#include "engine/system/UserDefault.h"
#include "game/Game.h"
#include "ingame/IngameScreens.h"
#include "ingame/IngameServices.h"
#include "ingame/RecordServerPlay.h"
#include "ingame/ShareAddress.h"
#include "level/ProceduralBackground.h"
#include "menu/LevelScroll.h"
#include "menu/MainMenu.h"
#include "menu/MenuBar.h"
#include "online/UploadQueue.h"
#include "startup/SplashScreen.h"

namespace {

// Scenes started instead of the first scene by "--demo NAME" (development galleries).
const std::map<std::string, std::function<engine::Scene*()>>& demos() {
    // Both the option check and the launch look names up here. The option's help and error texts
    // spell the names out by hand, so a new entry needs them changed as well.
    static const std::map<std::string, std::function<engine::Scene*()>> table = {
        {"engine", &EngineDemo::scene},
        {"widgets", &demo::WidgetGallery::createScene},
    };
    return table;
}

// Every way out of a level leads into a fresh main menu; the in-level menu gets its menu bar here.
class MenuNavigation : public GameNavigation {
public:
    // Runs while the application is still under construction, so it may only keep the reference
    // and must not call through it yet.
    explicit MenuNavigation(GameApplication& application) : _application(application) {}

    engine::Scene* createLevelSelectionScene(int page, int stage, const engine::Color3B& color) override {
        engine::Scene* scene = engine::Scene::create();
        MainMenu* menu = MainMenu::create(_application.menuServices());
        // No menu means no scene, and the caller gets null instead of an empty screen.
        if (!menu) return nullptr;
        scene->addChild(menu);
        // The scene holds a complete main menu moved to the given page and stage, so the player
        // can go on from there as from the ordinary menu.
        menu->showLevelScroll(page, stage);
        menu->changeColor(color);
        return scene;
    }
    engine::Scene* createMainMenuScene() override { return _application.createMainMenuScene(); }
    engine::Node* createMenuBar(const engine::Color3B& color) override {
        MenuBar* bar = MenuBar::create(0.f);
        if (bar) bar->setDefaultColor(color);
        return bar;
    }

private:
    GameApplication& _application;
};

}  // namespace

engine::Product GameApplication::product() { return {"Inkstride", "inkstride", "Inkstride"}; }

// The callbacks write into options by reference, so that object must live until parsing is over. A
// callback accepts its values by returning an empty string; other text is the message of the
// problem.
void GameApplication::declareOptions(engine::OptionParser& parser, GameOptions& options) {
    engine::addRunOptions(parser, options.run);
    parser.text("--server", "URL", "record server base URL", options.server);
    parser.text("--sign-in-as", "NAME",
                "the development build's stand-in sign-in pages approve this local identity at once", options.signInAs);
    parser.option("--demo", {"NAME"}, false, "a development gallery instead of the game: engine or widgets",
                  [&options](const std::vector<std::string>& values) {
                      // An unknown name is refused while parsing, so the lookup at launch finds
                      // nothing only when no gallery was asked for.
                      if (!demos().count(values[0])) {
                          return "--demo expects engine or widgets, not \"" + values[0] + "\"";
                      }
                      options.demo = values[0];
                      return std::string();
                  });
    // The callback below captures a copy, because this local is gone by the time the parser calls
    // it.
    const std::string levelProblem = "--level needs two whole numbers: STAGE LEVEL (counted from 0)";
    parser.option(
        "--level", {"STAGE", "LEVEL"}, false,
        "open that level of world 0 (counted from 0) in the game scene: start menu, run, pause menu, result card",
        [&options, levelProblem](const std::vector<std::string>& values) {
            long stage = 0, level = 0;
            const bool read = engine::OptionParser::readInteger(values[0], stage) &&
                              engine::OptionParser::readInteger(values[1], level);
            // The upper bound keeps both numbers well inside int for the casts below. "--level 0
            // 3" is stored as stage 0, level 3; "--level -1 3" returns the message.
            if (!read || stage < 0 || level < 0 || stage > 1000000 || level > 1000000) return levelProblem;
            // A flag of its own is needed because stage 0, level 0 is a valid choice and cannot
            // stand for "not given".
            options.levelGiven = true;
            options.stage = static_cast<int>(stage);
            options.level = static_cast<int>(level);
            return std::string();
        },
        levelProblem);
    parser.option("--drive", {"PRESET"}, true,
                  "the level driver presses play and plays: the level of --level, or every level opened from "
                  "the menus (default, careful, brisk, bold or racing, the default)",
                  [&options](const std::vector<std::string>& values) {
                      // A bare "--drive" arrives with no values and selects racing. The stored
                      // name is never empty after this, which is how the launch tells that a
                      // driver is wanted.
                      const std::string preset = values.empty() ? "racing" : values[0];
                      if (!findDriverPreset(preset)) return "no driver preset named \"" + preset + "\"";
                      options.drivePreset = preset;
                      return std::string();
                  });
    engine::addWebViewOption(parser, options.webview);
}

// Decides once at launch how web pages are shown, before a scene can open one. The choice rests on
// the option, the X11 window and the helper's path, and its reason is logged in both cases.
void GameApplication::chooseWebView(engine::View* view) const {
    auto* window = dynamic_cast<engine::GLView*>(view);
    // Zero stands for no X11 window; a view that is not a GLView ends up there too, since the cast
    // then gives null.
    const uint64_t x11Window = window ? window->getX11Window() : 0;
    const std::string helper = engine::WebViewBrowser::defaultHelperPath();
    const engine::WebViewBackendChoice choice = engine::chooseWebViewBackend(_gameOptions.webview, x11Window, helper);
    if (!choice.browser) {
        engine::log("WebView: pages go through the navigator (%s)", choice.reason.c_str());
        engine::WebView::setBackendFactory(nullptr);
        return;
    }
    engine::log("WebView: pages are shown by the browser (%s)", choice.reason.c_str());
    engine::WebViewBrowser::Settings settings;
    settings.helperPath = helper;
    settings.window = x11Window;
    // Holds the plain window pointer, so the view must still exist whenever a page converts its
    // rectangle.
    settings.toWindowPixels = [window](const engine::Rect& design) { return window->designToWindow(design); };
    settings.dataFolder = engine::UserDefault::getDataDirectory() + "/webview";
    // The factory keeps its own copy of the settings, as the local one ends with this function,
    // and makes a new browser for each call.
    engine::WebView::setBackendFactory([settings] { return std::make_unique<engine::WebViewBrowser>(settings); });
}

// The screens receive plain pointers to the navigation, the online play and the share pages.
// Members are initialised in the order of their declaration, not of this list, so those three must
// be declared before the screens; they are then also destroyed after them.
GameApplication::GameApplication(GameOptions options)
    : engine::Application(product()),
      _gameOptions(std::move(options)),
      _navigation(std::make_unique<MenuNavigation>(*this)),
      _online(std::make_unique<RecordServerPlay>()),
      _sharePages(sharePagesOfBuild()),
      _screens(std::make_unique<IngameScreens>(IngameServices{_navigation.get(), _online.get(), &_sharePages})) {}

// Defined here, where the owned types are complete, as std::unique_ptr needs that to delete them.
GameApplication::~GameApplication() = default;

void GameApplication::loadInGameSheet() {
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("UserInterface/ingame.plist",
                                                                     getCompressedTexturePath("UserInterface/ingame"));
}

engine::Size GameApplication::designResolutionFor(const engine::Size& frameSize) {
    // The width is fixed and the height follows the frame: 1920 by 1080 gives 720, 1024 by 768
    // gives 960. A zero width makes the height infinite, a zero height makes it 0 and both
    // together make it NaN; the check below catches all three.
    float aspect = frameSize.width / frameSize.height;
    float height = 1280.f / aspect;
    // A degenerate frame (no surface yet) keeps the 16:9 design.
    if (!std::isfinite(height) || height <= 0.f) height = 720.f;
    return {1280.f, height};
}

MenuServices GameApplication::menuServices() {
    MenuServices services;
    // The menus get a callback that captures this application, so they need not know how a level
    // scene is put together or which screens it uses.
    services.createLevelScene = [this](int stage, int level) { return createLevelScene(stage, level); };
    return services;
}

engine::Scene* GameApplication::createMainMenuScene() { return MainMenu::scene(menuServices()); }

engine::Scene* GameApplication::createLevelScene(int stage, int level) {
    // The application keeps ownership of the screens, and every level scene it creates is given
    // the same set.
    return Game::scene(0, stage, level, _screens.get());
}

bool GameApplication::applicationDidFinishLaunching() {
    const engine::RunOptions& options = getOptions();
    // The overrides are set before the upload queue is asked to send further down, which can be
    // the launch's first request to the record server.
    BuildSettings::overrideServerUrl(_gameOptions.server);
    if (BuildSettings::usesStandInSignIn()) BuildSettings::overrideStandInIdentity(_gameOptions.signInAs);

    // 1. The GL view.
    engine::Director* director = engine::Director::getInstance();
    // A view the director already has is used as it is; only a window created here is owned by the
    // application.
    engine::View* view = director->getOpenGLView();
    if (!view) {
        engine::GLView::Options viewOptions;
        viewOptions.title = getProduct().name;
        viewOptions.width = options.width;
        viewOptions.height = options.height;
        viewOptions.headless = options.headless;
        std::string error;
        _ownView = engine::GLView::create(viewOptions, error);
        if (!_ownView) {
            engine::log("Cannot open the game's window: %s", error.c_str());
            return false;
        }
        view = _ownView.get();
        director->setOpenGLView(view);
    }

    chooseWebView(view);

    // A development gallery ("--demo NAME") needs no configuration.
    std::function<engine::Scene*()> demo;
    // Without the option the name matches no entry and the function stays empty. From here on, an
    // empty function means that the real game starts.
    if (auto it = demos().find(_gameOptions.demo); it != demos().end()) demo = it->second;

    // 2. The configuration; the game cannot run without it.
    GameConfiguration* configuration = nullptr;
    // For a gallery the configuration pointer stays null, so later code may use it only after
    // ruling the gallery out.
    if (!demo) {
        configuration = GameConfiguration::get();
        if (!configuration->isLoaded()) {
            engine::log("Cannot start: %s", configuration->getLoadError().c_str());
            engine::showMessageBox("Configuration error", "The game cannot start.\n" + configuration->getLoadError());
            setExitStatus(1);
            return false;
        }
        if (configuration->isDevelopmentUIEnabled()) director->setDisplayStats(true);
        // The pre-render setting switches the shared background (once there is one).
        configuration->setPreRenderBackgroundListener(
            [](bool preRender) { ProceduralBackground::applyPreRenderSetting(preRender); });
        // Equipped cosmetics the catalogue no longer lists give way to the defaults, before anything
        // shows the figure.
        ShopContent::get()->reconcileEquipped(*configuration);
        // The switches are stored and the music starts (when its switch is on).
        SoundManager::getInstance()->startUp();
        // Runs that still wait for the record server go now, and again whenever their back-off passes.
        UploadQueue* uploads = UploadQueue::getInstance();
        // The frame hook drives the retries: without it a failed upload would wait for the next
        // run, sign-in or successful answer.
        director->addFrameHook([uploads] { uploads->update(); });
        uploads->sendNow();
    }

    // 3. Design resolution: always 1280 wide.
    engine::Size design = designResolutionFor(view->getFrameSize());
    view->setDesignResolutionSize(design.width, design.height, engine::ResolutionPolicy::SHOW_ALL);

    // 4. The start-up marker in the log.
    engine::log("starteedd");

    // 5. The in-game sheet stays in the cache for the life of the process; the splash loads it after
    // its first frame, so that the window shows something at once.
    const bool splash = !demo && !_gameOptions.levelGiven && !configuration->isDevelopmentUIEnabled();
    // A gallery, a level opened directly and the development menu show no splash that could load
    // the sheet later, so it is loaded before their scene is built.
    if (!splash) loadInGameSheet();

    // 6. The first scene.
    engine::Scene* first = nullptr;
    if (demo) {
        first = demo();
    } else if (_gameOptions.levelGiven) {
        // The level is built in the scene's first frame, behind its loading screen.
        first = createLevelScene(_gameOptions.stage, _gameOptions.level);
        // Logs the cause only; the general check below then sets the exit status and stops the
        // launch.
        if (!first) {
            engine::log("Cannot start: no level %d %d in world 0 of the catalogue", _gameOptions.stage,
                        _gameOptions.level);
        }
    } else {
        // The gallery was handled above, so the configuration is not null here. The splash gets a
        // function instead of a finished menu, so the menu is not built until the function is
        // called.
        first = configuration->isDevelopmentUIEnabled() ? createMainMenuScene()
                                                        : SplashScreen::scene([this] { return createMainMenuScene(); });
    }
    // The driver finds the game scene whenever one runs: the first one, or any level the menus start.
    if (first && !demo && !_gameOptions.drivePreset.empty()) startAutoDrive(_gameOptions.drivePreset);
    if (!first) {
        engine::log("Cannot build the first scene");
        setExitStatus(1);
        return false;
    }
    director->runWithScene(first);
    return true;
}

// The scene is told first, while it is still the running one, and only then do the animation and
// the sound stop.
void GameApplication::applicationDidEnterBackground() {
    engine::Director* director = engine::Director::getInstance();
    // The game scene pauses a run in progress, so that the player comes back to a pause menu.
    notifyEnterBackground(director->getRunningScene());
    director->stopAnimation();
    SoundManager::getInstance()->pauseAll();
}

// Undoes the steps in reverse, sound before animation. It sends the scene no notice, so a run
// paused on leaving is not resumed from here.
void GameApplication::applicationWillEnterForeground() {
    SoundManager::getInstance()->resumeAll();
    engine::Director::getInstance()->startAnimation();
}
