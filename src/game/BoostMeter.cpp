/*
 * Drains or refills the charge once per frame. A drain that reaches the minimum still counts as
 * boosting until the next update, which ends the boost and refills in that same call.
 */
#include "game/BoostMeter.h"

#include <algorithm>
#include <cmath>

void BoostMeter::setPercent(float percent) { _percent = std::isnan(percent) ? 0.f : std::clamp(percent, 0.f, 100.f); }

void BoostMeter::reset() {
    _boosting = false;
    _percent = 100.f;
}

void BoostMeter::update(float dt) {
    if (_boosting && _percent > MINIMUM) {
        setPercent(std::max(0.f, _percent - DRAIN_RATE * dt));
    } else {
        _boosting = false;
    }
    if (!_boosting) setPercent(std::min(100.f, _percent + REFILL_RATE * dt));
}
