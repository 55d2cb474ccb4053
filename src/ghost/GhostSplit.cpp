#include "ghost/GhostSplit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

GhostSplit::GhostSplit(std::vector<GhostPosition> samples) : _samples(std::move(samples)) { reset(); }

void GhostSplit::reset() {
    _segment = 0;
    _matchedTime = _samples.empty() ? 0.f : _samples.front().time;
}

float GhostSplit::update(float playerTime, const engine::Vec2& position) {
    if (_samples.empty()) return 0.f;
    if (_samples.size() == 1) return playerTime - _samples.front().time;
    float bestDistance = std::numeric_limits<float>::infinity();
    float bestTime = _matchedTime;
    size_t bestSegment = _segment;
    const float horizon = _matchedTime + LOOKAHEAD;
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
        if (distance > bestDistance) break;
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
