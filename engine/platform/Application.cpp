#include "engine/platform/Application.h"

#include <cstdlib>
#include <ctime>
#include <locale>
#include <sstream>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/DeviceLanguage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformLifecycle.h"
#include "engine/platform/QuitSignal.h"
#include "engine/platform/Script.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

Application* g_application = nullptr;

// Headless runs without an explicit length stop after this many frames.
constexpr long kDefaultHeadlessFrames = 300;

bool parseNumber(const std::string& s, double& out) {
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    in >> out;
    return !in.fail() && in.eof();
}

}  // namespace

std::string runOptionsUsage() {
    return "Options:\n"
           "  --headless            render without a window (SDL's offscreen driver)\n"
           "  --size WxH            window / surface size in pixels (default 1280x720)\n"
           "  --frames N            stop after N frames\n"
           "  --fixed-dt S          advance exactly S seconds per frame (deterministic runs)\n"
           "  --seed N              seed of the random generator\n"
           "  --script FILE         scripted input (see docs)\n"
           "  --screenshot FILE     write a PNG of the last frame\n"
           "  --data DIR            folder of the saved progress and settings\n"
           "  --assets DIR          folder of the game's assets (default ./assets)\n"
           "  --server URL          record server base URL\n"
           "  --language XX         two-letter language instead of the system's\n";
}

bool parseRunOptions(int argc, const char* const* argv, RunOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        double d = 0;
        if (arg == "--help" || arg == "-h") {
            error = runOptionsUsage();
            return false;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--size") {
            if (!value(v)) return false;
            size_t x = v.find('x');
            double w = 0, h = 0;
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) ||
                w < 16 || h < 16 || w > 16384 || h > 16384) {
                error = "--size expects WxH, e.g. 1280x720";
                return false;
            }
            options.width = static_cast<int>(w);
            options.height = static_cast<int>(h);
        } else if (arg == "--frames") {
            if (!value(v) || !parseNumber(v, d) || d < 1) {
                error = "--frames expects a positive number";
                return false;
            }
            options.frames = static_cast<long>(d);
        } else if (arg == "--fixed-dt") {
            if (!value(v) || !parseNumber(v, d) || d <= 0 || d > 1) {
                error = "--fixed-dt expects seconds between 0 and 1";
                return false;
            }
            options.fixedDt = static_cast<float>(d);
        } else if (arg == "--seed") {
            if (!value(v) || !parseNumber(v, d)) {
                error = "--seed expects a number";
                return false;
            }
            options.seedGiven = true;
            options.seed = static_cast<long>(d);
        } else if (arg == "--script") {
            if (!value(options.script)) return false;
        } else if (arg == "--screenshot") {
            if (!value(options.screenshot)) return false;
        } else if (arg == "--data") {
            if (!value(options.dataDir)) return false;
        } else if (arg == "--assets") {
            if (!value(options.assetsDir)) return false;
        } else if (arg == "--server") {
            if (!value(options.server)) return false;
        } else if (arg == "--language") {
            if (!value(options.language)) return false;
            if (options.language.size() != 2) {
                error = "--language expects a two-letter code such as en or de";
                return false;
            }
        } else {
            options.extra.push_back(arg);
        }
    }
    return true;
}

Application::Application() { g_application = this; }

Application::~Application() {
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

int Application::run(const RunOptions& options) {
    // Before SDL starts, so that SIGINT and SIGTERM reach our frame loop and level builds.
    installQuitSignalHandlers();
    _options = options;
    setMessageBoxesHeadless(options.headless);
    FileUtils::getInstance()->addSearchPath(options.assetsDir, true);
    if (!options.dataDir.empty()) UserDefault::setDataDirectory(options.dataDir);
    if (!options.language.empty() && !setDeviceLanguageOverride(options.language)) {
        log("--language expects a two-letter code such as en or de, not \"%s\"", options.language.c_str());
        return 2;
    }
    srand48(options.seedGiven ? options.seed : static_cast<long>(std::time(nullptr)));

    Script script;
    if (!options.script.empty()) {
        std::string error;
        if (!script.load(options.script, error)) {
            log("%s", error.c_str());
            return 2;
        }
    }
    long frames = options.frames;
    if (frames == 0 && options.headless) frames = script.empty() ? kDefaultHeadlessFrames : script.lastFrame();

    Director* director = Director::getInstance();
    if (options.fixedDt > 0.f) {
        Clock::useVirtualClock(true);
        director->setFixedDeltaTime(options.fixedDt);
    }
    GLView::Options viewOptions;
    viewOptions.width = options.width;
    viewOptions.height = options.height;
    viewOptions.headless = options.headless;
    std::string error;
    _view = GLView::create(viewOptions, error);
    if (!_view) {
        log("Cannot open the game's window: %s", error.c_str());
        Director::destroyInstance();
        return 1;
    }
    director->setOpenGLView(_view.get());
    // HTTP answers reach their callbacks on the main thread, once per frame.
    director->addFrameHook([] { HttpClient::dispatchSharedResponses(); });
    // Progress written during a frame is on disk before the next one: a crash loses at most one frame.
    // Costs nothing when nothing changed.
    director->addFrameHook([] { UserDefault::flushSharedInstance(); });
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

    if (!applicationDidFinishLaunching()) {
        if (isQuitSignalled()) _exitStatus = quitSignalExitStatus();
        if (_exitStatus == 0) _exitStatus = 1;
        if (isQuitSignalled()) log("Quit on signal %d", quitSignalNumber());
        lifecycle::willQuit();
        Director::destroyInstance();
        _view.reset();
        return _exitStatus;
    }

    for (long frame = 1; !_quitRequested && !director->isEndRequested() && !isQuitSignalled(); ++frame) {
        _view->pollEvents();
        if (!director->isAnimating()) {
            _view->waitEvents(100);
            --frame;  // no frame was drawn
            continue;
        }
        if (runScriptCommands(script.commandsAt(frame))) break;
        bool last = frames > 0 && frame >= frames;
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
    Director::destroyInstance();
    _view.reset();
    return _exitStatus;
}

}  // namespace engine
