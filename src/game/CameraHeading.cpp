/*
 * Turns the camera's heading after the player by a weighted mean of recent turn steps. Each update
 * outside the dead zone pushes one step into the history, then weighs all 64 by age. The still
 * steps from construction take part too and soften the first turns.
 */
#include "game/CameraHeading.h"

#include <algorithm>
#include <cmath>
#include <utility>

CameraHeading::CameraHeading(Clock clock, const engine::Vec2& heading) : _clock(std::move(clock)), _heading(heading) {
    _increments.fill(0.f);
    _timestamps.fill(_clock());
}

void CameraHeading::update(const engine::Vec2& movementDirection, float dt) {
    const float turn = _heading.getAngle(movementDirection);
    if (std::fabs(turn) <= DEAD_ZONE) return;
    std::copy(_increments.begin() + 1, _increments.end(), _increments.begin());
    std::copy(_timestamps.begin() + 1, _timestamps.end(), _timestamps.begin());
    _increments.back() = turn * TURN_GAIN * dt;
    _timestamps.back() = _clock();
    // Recent turn steps weigh more: 1 % less per millisecond of age.
    float weightedSum = 0.f;
    float weights = 0.f;
    for (size_t i = 0; i < _increments.size(); ++i) {
        // Subtracting as unsigned keeps the age right when the millisecond clock wraps around. A
        // step 100 ms old weighs 0.99^100 ≈ 0.37.
        const auto age = static_cast<int32_t>(static_cast<uint32_t>(_clock()) - static_cast<uint32_t>(_timestamps[i]));
        const auto weight = static_cast<float>(std::pow(0.99, static_cast<double>(age)));
        weightedSum += weight * _increments[i];
        weights += weight;
    }
    if (weights > 0.f) _heading = _heading.rotateByAngle(engine::Vec2::ZERO, weightedSum / weights);
}
