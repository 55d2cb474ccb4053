#pragma once
// The shell: command-line options every run understands, the window, the frame loop, scripted input,
// and the three handlers the game implements (launch, background, foreground).

#include <memory>
#include <string>

namespace engine {

class GLView;
class OptionParser;

struct RunOptions {
    bool headless = false;
    int width = 1280;
    int height = 720;
    long frames = 0;      // stop after this many frames (0: run until quit; headless runs pick a default)
    float fixedDt = 0.f;  // > 0: every frame advances the engine clock by exactly this
    bool seedGiven = false;
    long seed = 0;        // seed of the run (engine/base/Random.h)
    std::string script;   // input script (see Script.h)
    std::string record;   // where the run's input is written as a script (see ScriptRecorder.h)
    std::string dataDir;  // where the key-value store lives
    std::string assetsDir = "assets";
    std::string screenshot;  // PNG of the last frame
    std::string language;    // two-letter override of the device language
};

// Declares the options every run understands (--headless, --size, --frames, ...) on `parser`; parsing
// stores them in `options`, which must outlive the parser.
void addRunOptions(OptionParser& parser, RunOptions& options);

// What the engine shows and keeps under the game's name.
struct Product {
    std::string name;            // the window's title
    std::string dataFolderName;  // the key-value store's folder under the player's data home
    std::string userAgent;       // sent with every HTTP request
};

class Application {
public:
    explicit Application(Product product);
    virtual ~Application();
    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Creates the window, launches, runs frames until quit. Returns the process exit status: 2 when
    // there is no display to open a window on (and no --headless), 1 when no window or GL context can be
    // had, else what the launch set.
    int run(const RunOptions& options);
    const RunOptions& getOptions() const { return _options; }
    const Product& getProduct() const { return _product; }
    // A launch that fails on purpose (broken configuration) sets a non-zero status.
    void setExitStatus(int status) { _exitStatus = status; }
    int getExitStatus() const { return _exitStatus; }

private:
    Product _product;
    RunOptions _options;
    std::unique_ptr<GLView> _view;
    int _exitStatus = 0;
    bool _quitRequested = false;
};

}  // namespace engine
