#pragma once
// A bare scene around one level run, in place of the game scene with its menus: the run starts at
// once, the finish shows the result as plain text, and R or Enter plays the level again. Used where a
// level is played without its screens: the level driver's sessions (the level tool's "solve", the
// driver tests, the benchmarks).

#include <string>

#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"
#include "game/GameHost.h"
#include "ghost/Record.h"

class GameLayer;

namespace engine {
class Scene;
}

class LevelHost : public engine::Layer, public GameHost {
public:
    // A scene holding a host of catalogue level (world, stage, level); null when the catalogue has no
    // such level. `levelFile`, when given, is read instead of the catalogue's file (a full path).
    static engine::Scene* scene(int world, int stage, int level, const std::string& levelFile = "");
    static LevelHost* create(int world, int stage, int level, const std::string& levelFile = "");

    using engine::Layer::init;
    virtual bool init(int world, int stage, int level, const std::string& levelFile);

    GameLayer* getGameLayer() const { return _gameLayer; }
    // Races `record`'s ghost from now on and after every restart (when its document is a ghost).
    void setGhost(const Record& record);
    // Plays the level again from the start (after the finish, or at any time).
    void restart();
    // The text the result shows, for a finished run.
    static std::string resultText(const RunResult& result, const std::string& levelName);

    bool hasGhost() const override { return _hasGhost; }
    void levelFinishAnimationStarted() override {}
    void changeButtonColor() override {}
    engine::Node* createResultPopUp(const RunResult& result) override;
    // No record server here: the run is only logged.
    void updateRecord(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                      const std::string& ghost) override;

private:
    void keyPressed(engine::KeyCode key);

    GameLayer* _gameLayer = nullptr;  // child
    bool _hasGhost = false;
    Record _ghostRecord;
};
