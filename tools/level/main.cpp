// inkstride-level: reads level files the way the game does and tells level authors what is wrong.
//   inkstride-level check FILE.svg... [options]        every message and problem, one per line; exit 1 if any
//   inkstride-level dump FILE.svg [options]            what the game reads, as JSON
//   inkstride-level preview FILE.svg OUT.png [--size WxH] [options]   a picture of the whole level
//                                                      (OUT.png may also be given as --screenshot OUT.png;
//                                                      --pre-rendered: from the level's static texture)
//   inkstride-level solve FILE.svg... [--ghost OUT.json] [--first] [--fixed-dt S] [options]
//                                                      plays each level with the level driver and prints
//                                                      its best finishing time (or where it crashed);
//                                                      exit 1 if one is not finished
// Options: --curve-resolution N (default: Configuration.xml's), --assets DIR, --seed N (background dots),
// --verbose (the engine's log on standard error), --help.
// A level file must be a regular file of at most LevelParser::MAX_FILE_BYTES; a level that takes long
// to build shows its progress on standard error. SIGINT and SIGTERM stop at once (status 130 and 143).

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "LevelPreview.h"
#include "LevelReport.h"
#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "driver/DriverSession.h"
#include "engine/base/Log.h"
#include "engine/base/OptionParser.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/platform/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/system/FileUtils.h"
#include "engine/system/MessageBox.h"
#include "engine/system/QuitSignal.h"
#include "engine/system/UserDefault.h"
#include "game/Player.h"
#include "level/LevelParser.h"

namespace {

// Filled in two steps: the option parser's callbacks set the switches and values, then
// checkCommand() sorts the plain words into the command and its files.
struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string screenshot;
    int curveResolution = 0;
    // Needed beside the number, because 0 and negative values are accepted on the command line and
    // so none of them can stand for "not given".
    bool curveResolutionGiven = false;
    std::string assets = INKSTRIDE_ASSETS;
    long seed = 1;
    int width = 1024, height = 1024;
    bool verbose = false;
    bool preRendered = false;
    std::string ghost;
    bool first = false;
    float fixedDt = 1.f / 60.f;
};

// Put together at start-up, so that the help names the very limit the parser applies.
const std::string kCommands =
    "commands: check FILE.svg...              every message and problem, one per line; exit 1 if any\n"
    "          dump FILE.svg                  what the game reads, as JSON\n"
    "          preview FILE.svg OUT.png       the whole level as the game draws it (OUT.png may be given\n"
    "                                         as --screenshot OUT.png)\n"
    "          solve FILE.svg...              the level driver plays each level: its best finishing time\n"
    "                                         (or where it crashed); exit 1 if one is not finished\n"
    "check exits with 1 when a file has any message or problem, 2 on wrong use or a file that can't be read\n"
    "(not a regular file, or larger than " +
    std::to_string(LevelParser::MAX_FILE_BYTES) + " bytes). SIGINT and SIGTERM stop it (status 130, 143).";

// The callbacks keep references to `options`, and the parser is handed `words` to fill, so both
// must outlive the parsing. A callback returns an empty string when it took the value and the
// message for the user when it did not.
void declareOptions(engine::OptionParser& parser, Options& options, std::vector<std::string>& words) {
    parser.positional(kCommands, words);
    parser.option("--curve-resolution", {"N"}, false, "segments per curve (default: the value in Configuration.xml)",
                  [&options](const std::vector<std::string>& values) {
                      long n = 0;
                      // The bounds make sure that the number fits an int in the cast below.
                      if (!engine::OptionParser::readInteger(values[0], n) || n < -1000000 || n > 1000000) {
                          return std::string("--curve-resolution needs a whole number");
                      }
                      options.curveResolution = static_cast<int>(n);
                      options.curveResolutionGiven = true;
                      return std::string();
                  });
    parser.text("--assets", "DIR", "the game's assets (default: " INKSTRIDE_ASSETS ")", options.assets);
    parser.option("--seed", {"N"}, false, "seed of the background's random dots (default 1)",
                  [&options](const std::vector<std::string>& values) {
                      if (!engine::OptionParser::readInteger(values[0], options.seed)) {
                          return std::string("--seed needs a whole number");
                      }
                      return std::string();
                  });
    parser.flag("--verbose", "show the engine's log and every step of a level's build", options.verbose);
    parser.option("--size", {"WxH"}, false, "preview: the picture's size in pixels (default 1024x1024)",
                  [&options](const std::vector<std::string>& values) {
                      long width = 0, height = 0;
                      // This is only the first limit. renderLevelPreview() checks the size again
                      // against the largest texture of the GL context, which does not exist yet at
                      // this point.
                      if (!engine::OptionParser::readSize(values[0], 1, 16384, width, height)) {
                          return std::string("--size needs WxH, for example 1024x768");
                      }
                      options.width = static_cast<int>(width);
                      options.height = static_cast<int>(height);
                      return std::string();
                  });
    parser.text("--screenshot", "OUT.png", "preview: the picture to write (the game's name for it)",
                options.screenshot);
    parser.flag("--pre-rendered", "preview: from the level's pre-rendered texture", options.preRendered);
    parser.text("--ghost", "OUT.json", "solve: write the ghost document of the best run (one file only)",
                options.ghost);
    parser.flag("--first", "solve: stop at the first driver settings that finish (default: try all)", options.first);
    parser.option("--fixed-dt", {"S"}, false, "solve: frame time of the run (default 1/60 s)",
                  [&options](const std::vector<std::string>& values) {
                      double dt = 0;
                      // Written as !(dt > 0.0) so that NaN is refused too; dt <= 0.0 would be
                      // false for it.
                      if (!engine::OptionParser::readNumber(values[0], dt) || !(dt > 0.0) || dt > 1.0) {
                          return std::string("--fixed-dt needs a frame time in seconds, above 0 and at most 1");
                      }
                      options.fixedDt = static_cast<float>(dt);
                      return std::string();
                  });
}

// The command and its files; false with `error` (empty for a plain wrong use) when they do not fit.
bool checkCommand(const std::vector<std::string>& words, Options& options, std::string& error) {
    if (words.empty()) return false;
    options.command = words[0];
    options.files.assign(words.begin() + 1, words.end());
    // Both spellings end up the same: `preview a.svg --screenshot b.png` gives the files a.svg and
    // b.png, just as `preview a.svg b.png` does. Naming the picture both ways makes three files,
    // which is refused by the count below.
    if (options.command == "preview" && !options.screenshot.empty()) options.files.push_back(options.screenshot);
    const size_t wanted = options.command == "preview" ? 2 : 1;
    const bool several = options.command == "check" || options.command == "solve";
    if (several ? options.files.empty() : options.files.size() != wanted) {
        if (options.command != "check" && options.command != "dump" && options.command != "preview" &&
            options.command != "solve")
            error = "unknown command " + options.command;
        return false;
    }
    // Each finished run opens the ghost file anew, so with several levels a later run would
    // overwrite an earlier one.
    if (options.command == "solve" && !options.ghost.empty() && options.files.size() != 1) {
        error = "--ghost takes the run of one level only";
        return false;
    }
    return true;
}

// The engine as the game has it, without a window: the GL context, the assets, a throw-away store.
class Engine {
public:
    // On false, `error` comes from the creation of the view. The object must still be destroyed as
    // usual, because the temporary directory has been set up by then.
    bool start(const Options& options, std::string& error) {
        // Comes first so that the steps below are already quiet; without --verbose the log goes to
        // a sink that drops it.
        if (!options.verbose) engine::setLogSink([](const std::string&) {});
        engine::setMessageBoxesHeadless(true);
        std::error_code ec;
        // The process id keeps runs that go on side by side from sharing a store, and the player's
        // own saved data is not touched.
        _dataDir = std::filesystem::temp_directory_path(ec) / ("inkstride-level-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dataDir, ec);
        engine::UserDefault::setDataDirectory(_dataDir.string());
        engine::FileUtils::getInstance()->addSearchPath(options.assets);
        engine::seedRandom(options.seed);

        // The last argument 0 leaves a driver alone that is already set in the environment.
        setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
        engine::GLView::Options viewOptions;
        viewOptions.headless = true;
        _view = engine::GLView::create(viewOptions, error);
        if (!_view) return false;
        _view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
        // The Director gets a bare pointer while _view stays the owner, which fixes the order in
        // the destructor.
        engine::Director::getInstance()->setOpenGLView(_view.get());
        return true;
    }
    // Goes from the users to what they use: waiting autoreleased objects and the Director are
    // released while the view and its GL context still exist. The store is closed before its
    // directory is deleted.
    ~Engine() {
        engine::AutoreleasePool::current().clear();
        engine::Director::destroyInstance();
        _view.reset();
        engine::UserDefault::destroyInstance();
        std::error_code ec;
        // The path is empty when start() never ran, and then there is nothing to delete.
        if (!_dataDir.empty()) std::filesystem::remove_all(_dataDir, ec);
    }

private:
    std::unique_ptr<engine::GLView> _view;
    std::filesystem::path _dataDir;
};

// Resolves a relative name against the current directory without asking whether the file exists.
// If that fails, the name is used as it was given.
std::string absolutePath(const std::string& file) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(file, ec);
    return ec ? file : path.string();
}

// Where a level file sits in the catalogue (world 0), so that its run is stored and unlocks as the
// game's would; a file outside the catalogue is run as the first level.
struct CatalogueLevel {
    int stage = 0;
    int level = 0;
};

// Compares the file with each catalogue entry's full path and gives the indices of the first
// match. Stage 0, level 0 is the answer both for the first level itself and for a file that is not
// found.
CatalogueLevel findInCatalogue(const std::string& file) {
    std::error_code ec;
    // Both sides are brought to canonical form, so a path through a link or with ".." in it still
    // matches its catalogue entry.
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(file, ec);
    const GameConfiguration* configuration = GameConfiguration::get();
    if (!configuration->isLoaded() || configuration->getWorlds().empty()) return {};
    const auto stages = configuration->getStages(0);
    for (size_t s = 0; s < stages.size(); ++s) {
        for (size_t l = 0; l < stages[s].size(); ++l) {
            const auto& entry = stages[s][l];
            const std::string name = "Levels/" + entry.at("world_name") + "/" + entry.at("stage_name") + "/" +
                                     entry.at("level_file") + ".svg";
            // The name goes through the engine's search paths, so the catalogue's files are looked
            // for in the directory given with --assets as well.
            const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(name);
            if (!full.empty() && std::filesystem::weakly_canonical(full, ec) == wanted)
                return {static_cast<int>(s), static_cast<int>(l)};
        }
    }
    return {};
}

// A value from the command line wins and the configuration is not even asked, so the tool can go
// on without a loaded one. Failure shows only in a non-empty `error`, as 0 may also be a value the
// user gave.
int curveResolutionFor(const Options& options, std::string& error) {
    if (options.curveResolutionGiven) return options.curveResolution;
    GameConfiguration* configuration = GameConfiguration::get();
    if (!configuration->isLoaded()) {
        error = configuration->getLoadError() + " (give --curve-resolution N to go without it)";
        return 0;
    }
    return configuration->getCurveResolution();
}

// The player's collision radius, as the game gives the default character.
float sensorRadius() {
    // Half the height of the default character's texture, scaled: a texture 100 high gives 50 *
    // SENSOR_SCALE. Loading a texture needs the GL context, so the engine must have been started.
    engine::Texture2D* texture = loadTextureSafe(GameConfiguration::get()->getDefaultPlayerTexture());
    return texture->getContentSize().height * 0.5f * Player::SENSOR_SCALE;
}

// Prints how far a long build has come on standard error, from half a second after its start, every
// half second (with `everyReport`, every report at once); stops the build on a quit signal.
class ProgressLine {
public:
    ProgressLine(std::string file, bool everyReport)
        : _file(std::move(file)), _everyReport(everyReport), _start(Clock::now()), _last(_start) {}
    // The function returned holds a pointer to this object, which must therefore live as long as
    // anything that may call it.
    LevelBuildObserver observer() {
        return [this](const LevelBuildProgress& progress) {
            // Comes before the timing, so a quit signal takes effect at the next report even if no
            // line is due. False asks the build to stop.
            if (engine::isQuitSignalled()) return false;
            const auto now = Clock::now();
            // With reports at 0.3, 0.6, 0.8 and 1.2 s, lines appear at 0.6 and 1.2: the first is
            // too early and the third comes only 0.2 s after a line. DONE is printed without that
            // wait, but not for a build that ended within the first half second.
            const bool due =
                now - _start >= kDelay && (now - _last >= kDelay || progress.phase == LevelBuildProgress::Phase::DONE);
            if (_everyReport || due) {
                _last = now;
                // Standard error keeps these lines out of the results. The cast cuts off the
                // fraction, so 0.999 shows as 99 % and not as 100.
                std::fprintf(stderr, "%s: %s, %d %%\n", _file.c_str(), describePhase(progress.phase),
                             static_cast<int>(progress.fraction * 100.f));
            }
            return true;
        };
    }

private:
    using Clock = std::chrono::steady_clock;
    // Serves both as the delay before the first line and as the gap between lines.
    static constexpr std::chrono::milliseconds kDelay{500};
    std::string _file;
    bool _everyReport;
    // _start must stay declared before _last, because members are initialised in this order and
    // _last is copied from _start.
    Clock::time_point _start, _last;
};

int solveLevels(const Options& options) {
    int status = 0;
    for (const std::string& file : options.files) {
        if (engine::isQuitSignalled()) break;
        std::string text, problem;
        // The text itself is not used further. Reading it here gives an unreadable file its own
        // message and lets the remaining levels still be played.
        if (!LevelParser::readLevelFile(file, text, problem)) {
            std::fprintf(stderr, "inkstride-level: can't read %s: %s\n", file.c_str(), problem.c_str());
            status = 2;
            continue;
        }
        const CatalogueLevel level = findInCatalogue(file);
        // A new session for each file, so that one level's run does not carry over into the next.
        DriverSession session;
        std::string error;
        if (!session.open(0, level.stage, level.level, absolutePath(file), error)) {
            std::fprintf(stderr, "inkstride-level: %s: %s\n", file.c_str(), error.c_str());
            // A session that fails to open ends the whole command, unlike a file that can't be
            // read.
            return 2;
        }
        // The second argument asks for all driver settings to be tried, which --first turns off.
        // The callback sees the single attempts, and the result printed below is the one the
        // session settles on.
        const DriveResult result = session.solve(options.fixedDt, !options.first, [&](const DriveResult& attempt) {
            if (options.verbose) std::fprintf(stderr, "%s: attempt %s\n", file.c_str(), attempt.describe().c_str());
        });
        std::printf("%s: %s\n", file.c_str(), result.describe().c_str());
        // Solving can take long, and piped output is buffered, so each result is pushed out before
        // the next level starts.
        std::fflush(stdout);
        if (!result.finished) status = 1;
        // Only a finished run is written; after a crash an existing ghost file stays as it was.
        // checkCommand() has made sure that there is a single level here.
        if (result.finished && !options.ghost.empty()) {
            std::FILE* out = std::fopen(options.ghost.c_str(), "wb");
            if (!out || std::fputs(result.ghost.c_str(), out) < 0) {
                std::fprintf(stderr, "inkstride-level: can't write %s\n", options.ghost.c_str());
                status = 2;
            }
            if (out) std::fclose(out);
        }
        engine::AutoreleasePool::current().clear();
    }
    return status;
}

// Gives the exit status of the whole command. The engine is declared first and so destroyed last,
// after the reports below, whose parsers and surfaces were made while it was running.
int run(const Options& options) {
    Engine engine;
    std::string error;
    if (!engine.start(options, error)) {
        std::fprintf(stderr, "inkstride-level: no headless GL context: %s\n", error.c_str());
        return 2;
    }
    const int curveResolution = curveResolutionFor(options, error);
    // start() succeeded, so any text in `error` now comes from the curve resolution.
    if (!error.empty()) {
        std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
        return 2;
    }

    const float radius = sensorRadius();
    if (options.command == "solve") return solveLevels(options);

    if (options.command == "check") {
        int status = 0;
        for (const std::string& file : options.files) {
            ProgressLine progress(file, options.verbose);
            std::unique_ptr<LevelReport> inspection =
                inspectLevel(file, curveResolution, radius, error, progress.observer());
            // Has to come before the results are used: a build that was stopped leaves an
            // incomplete report, and its messages would say wrong things about the level.
            if (engine::isQuitSignalled()) break;
            if (!inspection) {
                std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
                status = 2;
                continue;
            }
            for (const std::string& line : checkLines(*inspection)) {
                std::printf("%s: %s\n", file.c_str(), line.c_str());
                // Raises 0 to 1 but leaves 2 alone. With an unreadable a.svg followed by a faulty
                // b.svg the status stays 2, and in the other order it ends at 2 as well.
                if (status == 0) status = 1;
            }
            std::fflush(stdout);
            // Frees what this file's build left in the pool, so that a long list of files does not
            // pile it up.
            engine::AutoreleasePool::current().clear();
        }
        return status;
    }

    // Declared before the report, so the observer given to the report's parser stays valid until
    // the report is gone.
    ProgressLine progress(options.files[0], options.verbose);
    std::unique_ptr<LevelReport> inspection =
        inspectLevel(options.files[0], curveResolution, radius, error, progress.observer());
    // The 0 is never seen by the shell, because main() replaces it with the signal's exit status.
    if (engine::isQuitSignalled()) return 0;
    if (!inspection) {
        std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
        return 2;
    }
    if (options.command == "dump") {
        // The JSON goes alone to standard output, while progress and errors use standard error, so
        // it can be piped into another program.
        std::fputs(dumpJson(*inspection).c_str(), stdout);
        return 0;
    }
    // A picture of a file that is no level would only show the background.
    if (!inspection->parser->isDocumentRead() || inspection->parser->isRefused()) {
        // The same lines as `check` gives, but on standard error, since they explain a failure
        // here. The status is 1 and not 2, as the file could be read.
        for (const std::string& line : checkLines(*inspection))
            std::fprintf(stderr, "%s: %s\n", options.files[0].c_str(), line.c_str());
        std::fprintf(stderr, "inkstride-level: %s is not a level; no preview written\n", options.files[0].c_str());
        return 1;
    }
    if (!renderLevelPreview(*inspection, options.width, options.height, options.preRendered, options.files[1], error)) {
        std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before anything else, so that a signal during start-up is noticed too. The loops
    // and build observers ask for it with isQuitSignalled().
    engine::installQuitSignalHandlers();
    Options options;
    std::vector<std::string> words;
    engine::OptionParser parser("inkstride-level", "COMMAND FILE... [options]");
    declareOptions(parser, options, words);
    std::string error;
    // Help that was asked for goes to standard output with status 0. A parse error or a command
    // that does not fit leaves the switch and ends in the usage on standard error with status 2.
    switch (parser.parse(argc, argv)) {
        case engine::OptionParser::Outcome::HELP:
            std::fputs(parser.usage().c_str(), stdout);
            return 0;
        case engine::OptionParser::Outcome::ERROR:
            error = parser.error();
            break;
        case engine::OptionParser::Outcome::RUN:
            if (checkCommand(words, options, error)) {
                const int status = run(options);
                // Checked after run() has returned, so its Engine has already deleted the
                // temporary directory. The signal's status takes the place of whatever run() gave,
                // for example 130 after SIGINT.
                if (engine::isQuitSignalled()) {
                    std::fprintf(stderr, "inkstride-level: stopped by signal %d\n", engine::quitSignalNumber());
                    return engine::quitSignalExitStatus();
                }
                return status;
            }
            break;
    }
    // `error` is empty when no command was given, and then the usage alone is the answer.
    if (!error.empty()) std::fprintf(stderr, "inkstride-level: %s\n", error.c_str());
    std::fputs(parser.usage().c_str(), stderr);
    return 2;
}
