#pragma once
// The heading the level camera shows pointing right: the player's direction of travel, followed with a
// weighted average of the recent turn steps whose weights fall by 1 % per millisecond of age, so that
// the view turns smoothly after the player. Pure arithmetic on the engine clock's milliseconds.

#include <array>
#include <cstdint>
#include <functional>

#include "engine/base/Math.h"

class CameraHeading {
public:
    static constexpr int HISTORY_LENGTH = 64;
    static constexpr float TURN_GAIN = 2.f;
    // Smaller turns (radians) leave the history and the heading alone.
    static constexpr float DEAD_ZONE = 0.0001f;

    // Milliseconds of the engine clock (getCurrentTimeInMilliSeconds); read once per history entry.
    using Clock = std::function<int32_t()>;

    // Pointing along `heading`, with a history of 64 still steps stamped now.
    explicit CameraHeading(Clock clock, const engine::Vec2& heading = engine::Vec2(1.f, 0.f));

    // One frame: the turn from the heading to `movementDirection` (the player's) enters the history
    // as turn × gain × dt, and the heading turns by the history's weighted mean step.
    void update(const engine::Vec2& movementDirection, float dt);
    // Points the heading along `heading` at once (a restart); the history stays.
    void setHeading(const engine::Vec2& heading) { _heading = heading; }
    const engine::Vec2& getHeading() const { return _heading; }

private:
    Clock _clock;
    engine::Vec2 _heading;
    std::array<float, HISTORY_LENGTH> _increments{};    // oldest first
    std::array<int32_t, HISTORY_LENGTH> _timestamps{};  // milliseconds of the engine clock
};
