/*
 * Turns per-frame calls into a list of timed samples, beginning with the stored start sample, and
 * serialises that list on request.
 */
#include "ghost/GhostRecorder.h"

#include "engine/scene/Node.h"
#include "ghost/GhostDocument.h"

namespace {
constexpr float SAMPLE_INTERVAL = 0.2f;  // seconds
}

GhostRecorder::GhostRecorder() = default;

// _samples copies _startSample, so the header must keep declaring _startSample before it.
GhostRecorder::GhostRecorder(const engine::Node* player)
    : _player(player),
      _startSample(0.f, player->getPositionX(), player->getPositionY(), player->getRotation(), false),
      _samples{_startSample} {}

void GhostRecorder::update(float dt, bool boosting) {
    if (!_player) return;
    _accumulator += dt;
    if (_accumulator >= SAMPLE_INTERVAL) {
        // The sample carries the real elapsed time, not a multiple of the interval: frames of 0.15
        // s give samples at 0.3 and 0.6.
        _time += _accumulator;
        _accumulator = 0.f;
        _samples.emplace_back(_time, _player->getPositionX(), _player->getPositionY(), _player->getRotation(),
                              boosting);
    }
}

void GhostRecorder::reset() {
    _time = 0.f;
    _accumulator = 0.f;
    _samples.clear();
    if (_player) _samples.push_back(_startSample);
}

std::string GhostRecorder::getRecordedGhostAsJSONString() const { return writeGhostDocument(_samples); }
