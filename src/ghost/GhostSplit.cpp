#include "ghost/GhostSplit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

GhostSplit::GhostSplit(std::vector<GhostPosition> samples) : _samples(std::move(samples)) { reset(); }

void GhostSplit::reset() {
    _segment = 0;
    _joining = false;
    _matchedTime = _samples.empty() ? 0.f : _samples.front().time;
}

void GhostSplit::startAt(float levelTime) {
    reset();
    const float from = levelTime - LOOKAHEAD;
    while (_segment + 2 < _samples.size() && _samples[_segment + 1].time <= from) ++_segment;
    if (!_samples.empty()) _matchedTime = std::max(_matchedTime, std::min(from, _samples[_segment].time));
    // At the start both are at the start: nothing to look for.
    _joining = levelTime > 0.f;
}

float GhostSplit::update(float playerTime, const engine::Vec2& position) {
    if (_samples.empty()) return 0.f;
    if (_samples.size() == 1) return playerTime - _samples.front().time;
    float bestDistance = std::numeric_limits<float>::infinity();
    float bestTime = _matchedTime;
    size_t bestSegment = _segment;
    // Joining: the nearest point of the whole window around the level time; then step by step.
    const bool joining = std::exchange(_joining, false);
    const float horizon = _matchedTime + (joining ? 2.f : 1.f) * LOOKAHEAD;
    for (size_t i = _segment; i + 1 < _samples.size() && _samples[i].time <= horizon; ++i) {
        const GhostPosition& from = _samples[i];
        const GhostPosition& to = _samples[i + 1];
        const engine::Vec2 a(from.x, from.y);
        const engine::Vec2 along = engine::Vec2(to.x, to.y) - a;
        const float lengthSquared = along.lengthSquared();
        // Where the ghost stood still, the match is the moment it set off again.
        float t = lengthSquared > 0.f ? (position - a).dot(along) / lengthSquared : 1.f;
        t = std::clamp(t, 0.f, 1.f);
        if (!std::isfinite(t)) continue;
        const float distance = (a + along * t - position).lengthSquared();
        // The first point from which the path leads away from the player ends the search: a loop of
        // the track that comes back near it later is another pass, however near.
        if (distance > bestDistance) {
            if (joining) continue;
            break;
        }
        // Ties go on to the later point.
        bestDistance = distance;
        bestSegment = i;
        bestTime = from.time + (to.time - from.time) * t;
    }
    if (bestDistance < std::numeric_limits<float>::infinity()) {
        _segment = bestSegment;
        // Within the segment of the last match too, the match only goes forward.
        _matchedTime = std::max(_matchedTime, bestTime);
    }
    return playerTime - _matchedTime;
}
