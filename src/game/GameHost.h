#pragma once
// What the game layer needs from the scene around it: the scene controller with its pause button and
// chosen ghost, the result pop-up and the record server. The game layer talks to these through this
// one narrow interface, so that it can run under the full game scene or under a bare host (a level
// started directly, the level driver, tests).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "level/LevelBuildProgress.h"

namespace engine {
class Node;
}

// How good a finished run was; the values are those the result pop-up is told.
enum class RecordType : int32_t {
    NEW_RECORD = 0,     // faster than the stored best time of the level (or the first finish)
    RECORD_BROKEN = 1,  // faster than the friend whose ghost raced along (wins over NEW_RECORD)
    FINISHED = 2,       // neither
};

// A finished run, as the result pop-up shows it.
struct RunResult {
    int world = 0;
    int stage = 0;
    int level = 0;
    std::string ghostOwner;  // the raced ghost's owner; empty when no ghost raced
    float time = 0.f;        // seconds
    int stars = 1;           // of this run, 1 ... 3
    RecordType type = RecordType::FINISHED;
    engine::Color3B color;  // the stage colour
};

class GameHost {
public:
    virtual ~GameHost() = default;

    // Whether a ghost was chosen for the level (the record itself reaches the layer through setGhost).
    virtual bool hasGhost() const = 0;
    // The finish sequence begins: the pause button goes.
    virtual void levelFinishAnimationStarted() = 0;
    // The run's colour changed (a restart): the pause button follows it.
    virtual void changeButtonColor() = 0;
    // The result pop-up at the end of the finish sequence. The layer adds it to itself at z-order 10 and
    // removes it when the level is reloaded; null shows nothing.
    virtual engine::Node* createResultPopUp(const RunResult& result) = 0;
    // A finished run while the player is signed in: send it to the record server. World, stage and
    // level are decimal strings; the ghost is the plain ghost document. `best`: the run beat the stored
    // best time (it is the one kept as the level's ghost), so it must reach the server even later.
    virtual void updateRecord(const std::string& world, const std::string& stage, const std::string& level,
                              float levelTime, const std::string& ghost, bool best) = 0;

    // How far the level's build has come, now and then while the layer is made (a loading indication).
    // False stops the build: the layer is then not made. The layer stops the build by itself on a quit
    // signal.
    virtual bool levelBuildProgress(const LevelBuildProgress& /*progress*/) { return true; }
    // The level cannot be played (its file was refused, or every run would break at its start); the
    // layer is not made. One sentence per reason.
    virtual void levelRefused(const std::vector<std::string>& /*reasons*/) {}
};
