#pragma once
// How far ahead of or behind a ghost the player is, measured at the same progress along the level:
// the ghost's time at the point of its path nearest to the player, where the path is the polyline of
// its samples and the time runs linearly along each segment. The search runs forward from the last
// match while the path comes nearer to the player, and over at most LOOKAHEAD seconds of the ghost's
// run, so a track that passes near an earlier or a later loop of itself never makes the match jump
// between loops. GL-free.

#include <cstddef>
#include <vector>

#include "engine/base/Math.h"
#include "ghost/GhostPosition.h"

class GhostSplit {
public:
    // Seconds of the ghost's run beyond the last match that one search may reach: far more than a
    // player can gain in one frame.
    static constexpr float LOOKAHEAD = 2.f;

    GhostSplit() = default;
    explicit GhostSplit(std::vector<GhostPosition> samples);

    // Player time minus the ghost's time at the match for `position` (world units): positive when the
    // player is behind. Moves the match forward. Zero without samples.
    float update(float playerTime, const engine::Vec2& position);
    // The ghost's time at the last match (seconds); never decreases until reset.
    float getMatchedTime() const { return _matchedTime; }
    // Back to the start of the ghost's run (the player has been put back to the start).
    void reset();
    // A ghost that joins a run at `levelTime` (caught up to it): the next update takes the nearest point
    // of the ghost's path within LOOKAHEAD of that time either way, not an earlier loop that may pass
    // near the player; from there on the match goes forward as usual.
    void startAt(float levelTime);
    bool empty() const { return _samples.empty(); }

private:
    std::vector<GhostPosition> _samples;
    size_t _segment = 0;  // the segment (samples _segment, _segment + 1) of the last match
    float _matchedTime = 0.f;
    bool _joining = false;  // the next update searches its whole window (startAt)
};
