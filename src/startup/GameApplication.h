#pragma once
// The application object and the composition root of the game: it knows every subsystem and wires
// them (the first scene, the main menu, the game scene with the in-level screens and their way out to
// the menus, the development galleries, the level driver), so that no subsystem needs a hook into a
// later one. The engine calls its three handlers. It owns no game state.

#include <memory>
#include <string>

#include "engine/base/Math.h"
#include "engine/network/WebViewBrowser.h"
#include "engine/platform/Application.h"
#include "ingame/ShareAddress.h"
#include "menu/MainMenu.h"

class GameNavigation;
class IngameScreens;
class OnlinePlay;

namespace engine {
class GLView;
class OptionParser;
class Scene;
class View;
}  // namespace engine

// Everything the game's command line can say: the engine's run options and the game's own.
struct GameOptions {
    engine::RunOptions run;
    std::string server;    // record server base URL instead of the build's
    std::string signInAs;  // --sign-in-as NAME: the stand-in sign-in pages approve NAME without asking
    std::string demo;      // a development gallery instead of the game: "engine" or "widgets"
    bool levelGiven = false;
    int stage = 0;  // --level STAGE LEVEL: that level of world 0 in the game scene, counted from 0
    int level = 0;
    std::string drivePreset;  // --drive [PRESET]: the level driver plays the levels; empty: not driving
    engine::WebViewBackendRequest webview = engine::WebViewBackendRequest::AUTOMATIC;  // --webview NAME
};

class GameApplication : public engine::Application {
public:
    // The game's name, as the window title, the data folder and the HTTP user agent.
    static engine::Product product();
    // Declares every option of the game (the engine's and the game's own) on `parser`.
    static void declareOptions(engine::OptionParser& parser, GameOptions& options);
    // The first line of the usage text after the program's name.
    static constexpr const char* SYNOPSIS = "[options]";

    explicit GameApplication(GameOptions options = {});
    ~GameApplication() override;

    // Start-up: configuration, design resolution, in-game sheet, first scene. False (with a message
    // box, a log line and exit status 1) when the configuration cannot be read.
    bool applicationDidFinishLaunching() override;
    // No frames are updated or drawn in the background; the running scene's screens are told first
    // (the game scene pauses a run in progress).
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // 1280 wide, the height following the frame's aspect ratio: 1280 / (fw / fh) in single precision.
    static engine::Size designResolutionFor(const engine::Size& frameSize);

    // A fresh main menu scene on its title screen (null when it cannot be built).
    engine::Scene* createMainMenuScene();
    // What the menus are given: the way into a level.
    MenuServices menuServices();
    // Where the in-level screens lead out of a level: into fresh menus.
    GameNavigation& getNavigation() const { return *_navigation; }
    // The game scene of level (stage, level) of world 0 with the in-level screens; null when the
    // catalogue has no such level.
    engine::Scene* createLevelScene(int stage, int level);

private:
    // The web view's backend: the browser over the game's window where it can run, else the navigator.
    void chooseWebView(engine::View* view) const;

    GameOptions _gameOptions;
    std::unique_ptr<engine::GLView> _ownView;  // only when the engine had no view at launch
    // What the in-level screens lead to and talk with, and the screens themselves: they outlive every
    // scene of the run.
    std::unique_ptr<GameNavigation> _navigation;
    std::unique_ptr<OnlinePlay> _online;
    SharePages _sharePages;  // before the screens, which point to it
    std::unique_ptr<IngameScreens> _screens;
};
