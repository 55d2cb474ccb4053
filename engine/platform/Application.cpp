/*
 * Turns the shared command-line options into a running game: it configures the engine's services,
 * opens the window, calls the game's launch handler and then repeats events, scripted input and
 * one director frame until something ends the run. addRunOptions fills a RunOptions, which run
 * copies and works through from top to bottom. Set-up problems return before the launch, with 2
 * for unusable options or no display and 1 for a window that cannot be opened. After the launch
 * the exit status lives in _exitStatus, which the game may set and a quit signal overrides.
 */
#include "engine/platform/Application.h"

#include <cstdlib>
#include <ctime>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/OptionParser.h"
#include "engine/base/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/GLView.h"
#include "engine/platform/PlatformLifecycle.h"
#include "engine/platform/Script.h"
#include "engine/scene/Director.h"
#include "engine/system/DeviceLanguage.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"
#include "engine/system/QuitSignal.h"
#include "engine/system/UserDefault.h"

namespace engine {

namespace {

// The most recently constructed Application; not owned.
Application* g_application = nullptr;

// Headless runs without an explicit length stop after this many frames.
constexpr long kDefaultHeadlessFrames = 300;

}  // namespace

// The callbacks return an empty string to accept a value and a message to reject it. They write to
// `options` only after the checks pass, so a rejected value leaves the default in place.
void addRunOptions(OptionParser& parser, RunOptions& options) {
    parser.flag("--headless", "render without a window (SDL's offscreen driver)", options.headless);
    parser.option("--size", {"WxH"}, false, "window / surface size in pixels (default 1280x720)",
                  [&options](const std::vector<std::string>& values) {
                      long width = 0, height = 0;
                      if (!OptionParser::readSize(values[0], 16, 16384, width, height)) {
                          return std::string("--size expects WxH, e.g. 1280x720 (16 to 16384 each)");
                      }
                      options.width = static_cast<int>(width);
                      options.height = static_cast<int>(height);
                      return std::string();
                  });
    parser.option("--frames", {"N"}, false, "stop after N frames (headless runs stop after 300 unless told)",
                  [&options](const std::vector<std::string>& values) {
                      long frames = 0;
                      // 0 is refused because run() reads a frame count of 0 as not given.
                      if (!OptionParser::readInteger(values[0], frames) || frames < 1) {
                          return std::string("--frames expects a positive whole number");
                      }
                      options.frames = frames;
                      return std::string();
                  });
    parser.option("--fixed-dt", {"S"}, false, "advance exactly S seconds per frame (deterministic runs)",
                  [&options](const std::vector<std::string>& values) {
                      double dt = 0;
                      if (!OptionParser::readNumber(values[0], dt) || dt <= 0 || dt > 1) {
                          return std::string("--fixed-dt expects seconds above 0 and at most 1");
                      }
                      options.fixedDt = static_cast<float>(dt);
                      return std::string();
                  });
    parser.option("--seed", {"N"}, false, "seed of the random generator (runs with --fixed-dt repeat exactly)",
                  [&options](const std::vector<std::string>& values) {
                      long seed = 0;
                      if (!OptionParser::readInteger(values[0], seed))
                          return std::string("--seed expects a whole number");
                      // Kept apart from the value because every whole number, 0 included, is a
                      // usable seed.
                      options.seedGiven = true;
                      options.seed = seed;
                      return std::string();
                  });
    parser.text("--script", "FILE", "scripted input (see README.md)", options.script);
    parser.text("--screenshot", "FILE", "write a PNG of the last frame", options.screenshot);
    parser.text("--data", "DIR", "folder of the saved progress and settings", options.dataDir);
    parser.text("--assets", "DIR", "folder of the game's content (default ./assets)", options.assetsDir);
    parser.option("--language", {"XX"}, false, "two-letter language instead of the system's",
                  [&options](const std::vector<std::string>& values) {
                      const std::string& code = values[0];
                      // Plain ASCII ranges, so the result does not depend on the process locale.
                      // The case is kept: DE is stored as DE.
                      auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
                      if (code.size() != 2 || !letter(code[0]) || !letter(code[1])) {
                          return std::string("--language expects a two-letter code such as en or de");
                      }
                      options.language = code;
                      return std::string();
                  });
}

Application::Application(Product product) : _product(std::move(product)) { g_application = this; }

Application::~Application() {
    // A later instance may have taken the pointer over: after constructing A and then B,
    // destroying A must leave B registered.
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

// The order matters: options and services first, then the director, the view, the hooks and
// handlers, the launch and the loop. Everything the launch handler may ask for, getOptions()
// included, is therefore in place when it runs.
int Application::run(const RunOptions& options) {
    // Before SDL starts, so that SIGINT and SIGTERM reach our frame loop and level builds.
    installQuitSignalHandlers();
    _options = options;
    setMessageBoxesHeadless(options.headless);
    UserDefault::setDataFolderName(_product.dataFolderName);
    HttpClient::setSharedUserAgent(_product.userAgent);
    FileUtils::getInstance()->addSearchPath(options.assetsDir, true);
    if (!options.dataDir.empty()) UserDefault::setDataDirectory(options.dataDir);
    if (!options.language.empty() && !setDeviceLanguageOverride(options.language)) {
        log("--language expects a two-letter code such as en or de, not \"%s\"", options.language.c_str());
        return 2;
    }
    // Without --seed the start time in seconds is the seed, so runs normally differ.
    seedRandom(options.seedGiven ? options.seed : static_cast<long>(std::time(nullptr)));

    Script script;
    if (!options.script.empty()) {
        std::string error;
        if (!script.load(options.script, error)) {
            log("%s", error.c_str());
            return 2;
        }
    }
    long frames = options.frames;
    // An explicit --frames wins. Otherwise a headless run lasts as long as its script, so a script
    // whose last frame is 120 stops after frame 120, and a windowed run keeps 0, meaning no limit.
    if (frames == 0 && options.headless) frames = script.empty() ? kDefaultHeadlessFrames : script.lastFrame();

    // From here on, every way out destroys the director before returning.
    Director* director = Director::getInstance();
    // Both are switched together: the engine clock stops following real time and each director
    // frame gets the same step.
    if (options.fixedDt > 0.f) {
        Clock::useVirtualClock(true);
        director->setFixedDeltaTime(options.fixedDt);
    }
    GLView::Options viewOptions;
    viewOptions.title = _product.name;
    viewOptions.width = options.width;
    viewOptions.height = options.height;
    viewOptions.headless = options.headless;
    std::string error;
    // Checked before creating the view so that a missing display gets its own status, 2, and a
    // hint about --headless instead of the general window failure, 1.
    if (!options.headless && !GLView::isDisplayAvailable()) {
        log("No display to open a window on: run with --headless (or set DISPLAY)");
        Director::destroyInstance();
        return 2;
    }
    _view = GLView::create(viewOptions, error);
    if (!_view) {
        log("Cannot open the window: %s", error.c_str());
        Director::destroyInstance();
        return 1;
    }
    director->setOpenGLView(_view.get());
    // HTTP answers reach their callbacks on the main thread, once per frame.
    director->addFrameHook([] { HttpClient::dispatchSharedResponses(); });
    // Progress written during a frame is on disk before the next one: a crash loses at most one frame.
    // Costs nothing when nothing changed.
    director->addFrameHook([] { UserDefault::flushSharedInstance(); });
    // Quit only sets a flag, so the current pass of the loop finishes first. The other two look at
    // isAnimating() because several window events can report the same change: going to the
    // background is ignored while the director is already stopped, and coming back is ignored
    // while it still runs, as when the window is first shown.
    _view->setHandlers(GLView::Handlers{
        [this] { _quitRequested = true; },
        [this, director] {
            if (!director->isAnimating()) return;
            director->getEventDispatcher()->cancelAllTouches();
            lifecycle::didEnterBackground();
            applicationDidEnterBackground();
        },
        [this, director] {
            if (director->isAnimating()) return;
            applicationWillEnterForeground();
        },
    });

    // A failed launch never reports success: a quit signal gives its own status, a status the game
    // set is kept, and a remaining 0 becomes 1. The teardown has the same order as at the end of a
    // normal run.
    if (!applicationDidFinishLaunching()) {
        if (isQuitSignalled()) _exitStatus = quitSignalExitStatus();
        if (_exitStatus == 0) _exitStatus = 1;
        if (isQuitSignalled()) log("Quit on signal %d", quitSignalNumber());
        lifecycle::willQuit();
        Director::destroyInstance();
        _view.reset();
        return _exitStatus;
    }

    // Frames count from 1, as in `script.commandsAt(frame)`. With --frames 3, frames 1, 2 and 3
    // are drawn and the third one leaves through `last`.
    for (long frame = 1; !_quitRequested && !director->isEndRequested() && !isQuitSignalled(); ++frame) {
        _view->pollEvents(*director->getEventDispatcher());
        if (!director->isAnimating()) {
            // While the director is stopped the loop sleeps in SDL for up to 100 ms at a time
            // instead of spinning, then checks the quit conditions again.
            _view->waitEvents(100, *director->getEventDispatcher());
            --frame;  // no frame was drawn
            continue;
        }
        // Scripted input goes in before the frame is drawn, so it acts in the frame it is written
        // for. A true result ends the run without drawing that frame.
        if (runScriptCommands(script.commandsAt(frame))) break;
        bool last = frames > 0 && frame >= frames;
        // Requested before mainLoop() so that this last frame is the one captured. A run that ends
        // earlier for another reason takes no screenshot.
        if (last && !options.screenshot.empty()) director->requestScreenshot(options.screenshot);
        director->mainLoop();
        if (last) break;
    }
    if (isQuitSignalled()) {
        log("Quit on signal %d", quitSignalNumber());
        _exitStatus = quitSignalExitStatus();
    }
    // Saves the store and stops the HTTP worker while the nodes its callbacks hold still exist.
    lifecycle::willQuit();
    // The director was given a bare pointer to the view, so it has to go first.
    Director::destroyInstance();
    _view.reset();
    return _exitStatus;
}

}  // namespace engine
