#pragma once
// A bare scene around one level run, in place of the game scene with its menus: the run starts at
// once, the finish shows the result as plain text, and R or Enter plays the level again. Used where a
// level is played without its screens: the level driver's sessions (the level tool's "solve", the
// driver tests, the benchmarks).

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"
#include "game/BuildProgressPacing.h"
#include "game/GameHost.h"
#include "ghost/Record.h"

class GameLayer;

namespace engine {
class Label;
class Scene;
}  // namespace engine

class LevelHost : public engine::Layer, public GameHost {
public:
    // A scene holding a host of catalogue level (world, stage, level); null when the catalogue has no
    // such level or its build was stopped. `levelFile`, when given, is read instead of the catalogue's
    // file (a full path). While the level builds the host shows its progress; a level that cannot be
    // played leaves a host without a game layer that shows why.
    static engine::Scene* scene(int world, int stage, int level, const std::string& levelFile = "");
    static LevelHost* create(int world, int stage, int level, const std::string& levelFile = "");

    using engine::Layer::init;
    virtual bool init(int world, int stage, int level, const std::string& levelFile);

    // Null when the level cannot be played.
    GameLayer* getGameLayer() const { return _gameLayer; }
    // Why the level cannot be played; empty when it can.
    const std::vector<std::string>& getRefusal() const { return _refusal; }
    // Races `record`'s ghost from now on and after every restart (when its document is a ghost).
    void setGhost(const Record& record);
    // Plays the level again from the start (after the finish, or at any time).
    void restart();
    // The text the result shows, for a finished run, in the player's language.
    static std::string resultText(const RunResult& result, const std::string& levelName);
    // The log line of a result, the same in every language: "Result: 2-3 in 12.35 s, 1 star, record
    // broken".
    static std::string resultLogLine(const RunResult& result, const std::string& levelName);
    // The text shown while the level builds, in the player's language: "Loading the level: 42 %".
    static std::string progressText(const LevelBuildProgress& progress);
    // For tests: every report is shown (true), or paced as BuildProgressPacing says (false).
    static void setShowEveryProgressReport(bool every);
    // Progress frames drawn while the level was built.
    int getProgressFramesShown() const { return _progressFramesShown; }

    bool hasGhost() const override { return _hasGhost; }
    void levelFinishAnimationStarted() override {}
    void changeButtonColor() override {}
    engine::Node* createResultPopUp(const RunResult& result) override;
    // No record server here: the run is only logged.
    void updateRecord(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                      const std::string& ghost, bool best) override;
    // Draws the progress as a frame of its own (the host is not on screen yet), now and then
    // (BuildProgressPacing).
    bool levelBuildProgress(const LevelBuildProgress& progress) override;
    void levelRefused(const std::vector<std::string>& reasons) override { _refusal = reasons; }

private:
    void keyPressed(engine::KeyCode key);
    void showRefusal();

    GameLayer* _gameLayer = nullptr;  // child
    bool _hasGhost = false;
    Record _ghostRecord;
    std::vector<std::string> _refusal;
    BuildProgressPacing _progressPacing;
    engine::RefPtr<engine::Label> _progressLabel;
    int _progressFramesShown = 0;
};
