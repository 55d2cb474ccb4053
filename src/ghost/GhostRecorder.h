#pragma once
// Samples the player's position, rotation and boost state five times a second during a run, and
// writes the recording as a ghost document at the finish.

#include <string>
#include <vector>

#include "ghost/GhostPosition.h"

namespace engine {
class Node;
}

class GhostRecorder {
public:
    // A placeholder that records nothing until replaced by a real recorder.
    GhostRecorder();
    // Starts with one sample at time 0 where `player` is now (the level's start); the node is not
    // owned, must not be null and must outlive the recorder.
    explicit GhostRecorder(const engine::Node* player);

    // One frame of the run: `dt` seconds, `boosting` the player's boost state in that frame.
    void update(float dt, bool boosting);
    // Back to the single start sample (the player has been put back to the start).
    void reset();

    std::vector<GhostPosition> getRecordedGhost() const { return _samples; }
    std::string getRecordedGhostAsJSONString() const;

private:
    float _time = 0.f;         // time of the last sample
    float _accumulator = 0.f;  // time since the last sample
    const engine::Node* _player = nullptr;
    GhostPosition _startSample{0.f, 0.f, 0.f, 0.f, false};
    std::vector<GhostPosition> _samples;
};
