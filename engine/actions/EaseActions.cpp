/*
 * Bends the progress of a timed action along a curve. The wrapper keeps the time: its inherited
 * step works out linear progress, update sends that through an easing function, and the result
 * goes straight to the inner action's update, so the inner action's own clock is not advanced
 * here. Start and stop are passed on, because the inner action needs its target and start values
 * before the first update.
 */
#include "engine/actions/EaseActions.h"

#include <cmath>

#include "engine/base/Log.h"

namespace engine {

namespace easing {

float in(float t, float rate) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    return std::pow(t, rate);
}

float out(float t, float rate) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    return std::pow(t, 1.f / rate);
}

float bounceOut(float t) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    constexpr float k = 7.5625f;
    if (t < 1.f / 2.75f) return k * t * t;
    if (t < 2.f / 2.75f) {
        // Moves t so that the parabola's lowest point, 0.75, lies midway between two bounces. For
        // t = 0.5 the shifted t is about -0.0455 and the result is 0.765625.
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

}  // namespace easing

bool ActionEase::init(ActionInterval* action) {
    // A failed init leaves _inner null, which is why the destructor checks it.
    if (!action) {
        log("ease: null action");
        return false;
    }
    action->retain();
    _inner = action;
    return initWithDuration(action->getDuration());
}

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) { return createAutoreleased<EaseIn>(action, rate); }

bool EaseIn::init(ActionInterval* action, float rate) {
    _rate = rate > 0.f ? rate : 1.f;  // a rate of 0 or below (or NaN) would jump or overshoot: linear
    return ActionEase::init(action);
}

// The inner action is cloned too, since it holds running state that two wrappers must not share.
EaseIn* EaseIn::clone() const { return EaseIn::create(_inner->clone(), _rate); }

void EaseIn::update(float t) { _inner->update(easing::in(t, _rate)); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) { return createAutoreleased<EaseOut>(action, rate); }

bool EaseOut::init(ActionInterval* action, float rate) {
    _rate = rate > 0.f ? rate : 1.f;  // a rate of 0 or below (or NaN) would jump or overshoot: linear
    return ActionEase::init(action);
}

EaseOut* EaseOut::clone() const { return EaseOut::create(_inner->clone(), _rate); }

void EaseOut::update(float t) { _inner->update(easing::out(t, _rate)); }

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) { return createAutoreleased<EaseBounceOut>(action); }

EaseBounceOut* EaseBounceOut::clone() const { return EaseBounceOut::create(_inner->clone()); }

void EaseBounceOut::update(float t) { _inner->update(easing::bounceOut(t)); }

}  // namespace engine
