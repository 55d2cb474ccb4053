// inkstride-level: reads level files the way the game does and tells level authors what is wrong.
//   inkstride-level check FILE.svg... [options]        every message and problem, one per line; exit 1 if any
//   inkstride-level dump FILE.svg [options]            what the game reads, as JSON
//   inkstride-level preview FILE.svg OUT.png [--size WxH] [options]   a picture of the whole level
//                                                      (OUT.png may also be given as --screenshot OUT.png;
//                                                      --pre-rendered: from the level's static texture)
// Options: --curve-resolution N (default: Configuration.xml's), --assets DIR, --seed N (background dots),
// --verbose (the engine's log on standard error).

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "LevelInspection.h"
#include "LevelPreview.h"
#include "app/GameConfiguration.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace {

const char* const kUsage =
    "usage: inkstride-level check FILE.svg... [options]\n"
    "       inkstride-level dump FILE.svg [options]\n"
    "       inkstride-level preview FILE.svg OUT.png [--size WxH] [--pre-rendered] [options]\n"
    "options: --curve-resolution N   segments per curve (default: the value in Configuration.xml)\n"
    "         --assets DIR           the game's assets (default: " INKSTRIDE_ASSETS ")\n"
    "         --seed N               seed of the background's random dots (default 1)\n"
    "         --verbose              show the engine's log\n"
    "check exits with 1 when a file has any message or problem, 2 on wrong use.\n";

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string screenshot;
    int curveResolution = 0;
    bool curveResolutionGiven = false;
    std::string assets = INKSTRIDE_ASSETS;
    long seed = 1;
    int width = 1024, height = 1024;
    bool verbose = false;
    bool preRendered = false;
};

bool parseInt(const std::string& text, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0;
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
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
        std::string text;
        long n = 0;
        if (arg == "--curve-resolution") {
            if (!value(text) || !parseInt(text, n) || n < -1000000 || n > 1000000) {
                if (error.empty()) error = "--curve-resolution needs a whole number";
                return false;
            }
            options.curveResolution = static_cast<int>(n);
            options.curveResolutionGiven = true;
        } else if (arg == "--assets") {
            if (!value(options.assets)) return false;
        } else if (arg == "--seed") {
            if (!value(text) || !parseInt(text, options.seed)) {
                if (error.empty()) error = "--seed needs a whole number";
                return false;
            }
        } else if (arg == "--size") {
            if (!value(text)) return false;
            size_t x = text.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !parseInt(text.substr(0, x), w) || !parseInt(text.substr(x + 1), h) ||
                w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                error = "--size needs WxH, for example 1024x768";
                return false;
            }
            options.width = static_cast<int>(w);
            options.height = static_cast<int>(h);
        } else if (arg == "--screenshot") {
            // The game's name for the picture to write: the preview's OUT.png.
            if (!value(options.screenshot)) return false;
        } else if (arg == "--pre-rendered") {
            options.preRendered = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg.starts_with("--")) {
            error = "unknown option " + arg;
            return false;
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.files.push_back(arg);
        }
    }
    if (options.command == "preview" && !options.screenshot.empty()) options.files.push_back(options.screenshot);
    const size_t wanted = options.command == "preview" ? 2 : 1;
    if (options.command == "check" ? options.files.empty() : options.files.size() != wanted) {
        if (options.command != "check" && options.command != "dump" && options.command != "preview")
            error = "unknown command " + options.command;
        return false;
    }
    return true;
}

// The engine as the game has it, without a window: the GL context, the assets, a throw-away store.
class Engine {
public:
    bool start(const Options& options, std::string& error) {
        if (!options.verbose) engine::setLogSink([](const std::string&) {});
        engine::setMessageBoxesHeadless(true);
        std::error_code ec;
        _dataDir = std::filesystem::temp_directory_path(ec) / ("inkstride-level-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dataDir, ec);
        engine::UserDefault::setDataDirectory(_dataDir.string());
        engine::FileUtils::getInstance()->addSearchPath(options.assets);
        srand48(options.seed);

        setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
        engine::GLView::Options viewOptions;
        viewOptions.headless = true;
        _view = engine::GLView::create(viewOptions, error);
        if (!_view) return false;
        _view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
        engine::Director::getInstance()->setOpenGLView(_view.get());
        return true;
    }
    ~Engine() {
        engine::AutoreleasePool::current().clear();
        engine::Director::destroyInstance();
        _view.reset();
        engine::UserDefault::destroyInstance();
        std::error_code ec;
        if (!_dataDir.empty()) std::filesystem::remove_all(_dataDir, ec);
    }

private:
    std::unique_ptr<engine::GLView> _view;
    std::filesystem::path _dataDir;
};

int curveResolutionFor(const Options& options, std::string& error) {
    if (options.curveResolutionGiven) return options.curveResolution;
    GameConfiguration* configuration = GameConfiguration::get();
    if (!configuration->isLoaded()) {
        error = configuration->getLoadError() + " (give --curve-resolution N to go without it)";
        return 0;
    }
    return configuration->getCurveResolution();
}

int run(const Options& options) {
    Engine engine;
    std::string error;
    if (!engine.start(options, error)) {
        std::fprintf(stderr, "inkstride-level: no headless GL context: %s\n", error.c_str());
        return 2;
    }
    const int curveResolution = curveResolutionFor(options, error);
    if (!error.empty()) {
        std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
        return 2;
    }

    if (options.command == "check") {
        int status = 0;
        for (const std::string& file : options.files) {
            std::unique_ptr<LevelInspection> inspection = inspectLevel(file, curveResolution, error);
            if (!inspection) {
                std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
                return 2;
            }
            for (const std::string& line : checkLines(*inspection)) {
                std::printf("%s: %s\n", file.c_str(), line.c_str());
                status = 1;
            }
            engine::AutoreleasePool::current().clear();
        }
        return status;
    }

    std::unique_ptr<LevelInspection> inspection = inspectLevel(options.files[0], curveResolution, error);
    if (!inspection) {
        std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
        return 2;
    }
    if (options.command == "dump") {
        std::fputs(dumpJson(*inspection).c_str(), stdout);
        return 0;
    }
    if (!renderLevelPreview(*inspection, options.width, options.height, options.preRendered, options.files[1],
                            error)) {
        std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        if (!error.empty()) std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    return run(options);
}
