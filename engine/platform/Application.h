#pragma once
// The shell: command-line options every run understands, the window, the frame loop, scripted input,
// and the three handlers the game implements (launch, background, foreground).

#include <memory>
#include <string>
#include <vector>

namespace engine {

class GLView;

struct RunOptions {
    bool headless = false;
    int width = 1280;
    int height = 720;
    long frames = 0;      // stop after this many frames (0: run until quit; headless runs pick a default)
    float fixedDt = 0.f;  // > 0: every frame advances the engine clock by exactly this
    bool seedGiven = false;
    long seed = 0;        // seed of the 48-bit generator (srand48)
    std::string script;   // input script (see Script.h)
    std::string dataDir;  // where the key-value store lives
    std::string assetsDir = "assets";
    std::string server;              // record server base URL override
    std::string screenshot;          // PNG of the last frame
    std::string language;            // two-letter override of the device language
    std::vector<std::string> extra;  // arguments the engine does not know (the game's own)
};

// Parses argv. Unknown "--name [value…]" arguments are kept in `extra` in order. False with `error` on a
// malformed value of a known option. "--help" sets `error` to the usage text and returns false.
[[nodiscard]] bool parseRunOptions(int argc, const char* const* argv, RunOptions& options, std::string& error);
std::string runOptionsUsage();

class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Creates the window, launches, runs frames until quit. Returns the process exit status.
    int run(const RunOptions& options);
    const RunOptions& getOptions() const { return _options; }
    // A launch that fails on purpose (broken configuration) sets a non-zero status.
    void setExitStatus(int status) { _exitStatus = status; }
    int getExitStatus() const { return _exitStatus; }

private:
    RunOptions _options;
    std::unique_ptr<GLView> _view;
    int _exitStatus = 0;
    bool _quitRequested = false;
};

}  // namespace engine
