#pragma once
// A level played by the level driver from start to finish, frame by frame at a fixed frame time, the
// way the game runs it (input, engine clock, scheduler and actions, the frame's autorelease pool), in
// a bare level host that is made the running scene. Drawing is left out unless a frame asks for it.

#include <functional>
#include <string>

#include "driver/LevelDriver.h"
#include "engine/base/Math.h"

class GameLayer;
class LevelHost;

namespace engine {
class Scene;
}

struct DriveResult {
    bool finished = false;
    float time = 0.f;  // level time at the finish, or at the crash
    bool crashed = false;
    engine::Vec2 crashPosition;  // where the player crashed
    float progress = 0.f;        // how far along the route it came (units)
    float routeLength = 0.f;
    long frames = 0;
    std::string ghost;     // the ghost document of a finished run
    std::string problem;   // why the driver could not play (no route, no finish in time)
    std::string settings;  // the name of the driver settings used

    // "finished in 23.45 s" or "crashed at (x, y) after 12.3 s", with the settings.
    std::string describe() const;
};

class DriverSession {
public:
    DriverSession();
    ~DriverSession();
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    // Opens catalogue level (world, stage, level), read from `levelFile` when given (a full path), in a
    // host scene that becomes the director's running scene. False, with `error`, when it cannot be made.
    bool open(int world, int stage, int level, const std::string& levelFile, std::string& error);

    // Plays one attempt from the start with `settings`: until the finish, a crash, or `timeLimit`
    // seconds of level time. `afterFrame`, when given, is called after every frame (screenshots).
    DriveResult drive(const DriverSettings& settings, float dt, float timeLimit = 180.f,
                      const std::function<void(long frame)>& afterFrame = nullptr);
    // Attempts with every preset until one finishes, or with all of them keeping the fastest
    // (`best`); the fastest finish, or the attempt that came furthest.
    DriveResult solve(float dt, bool best, const std::function<void(const DriveResult&)>& onAttempt = nullptr);

    GameLayer* getGameLayer() const;
    LevelHost* getHost() const { return _host; }
    // Runs one frame of the game (the driver's input first, when `driver` is given).
    void runFrame(float dt, LevelDriver* driver);

private:
    // Back at the start, unpaused, with the clock at zero.
    void restart(float dt);

    engine::Scene* _scene = nullptr;  // retained
    LevelHost* _host = nullptr;       // child of the scene
    long _frame = 0;
    bool _usedVirtualClock = false;
};
