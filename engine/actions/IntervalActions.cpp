/*
 * Implements the actions that run over time, and the ones that combine others. The common step
 * turns frame times into progress from 0 to 1 and hands it to update, which sets the node's
 * property from values captured in startWithTarget; a start must therefore come before the first
 * update. Sequence and Spawn turn their own progress back into seconds and call update on their
 * sub-actions, without using the sub-actions' step. RepeatForever does step its inner action,
 * because it needs that action's elapsed time to carry the excess into the next round.
 */
#include "engine/actions/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Linear blend that is exactly `to` at t >= 1 (a + (b - a) * 1 need not be b in floating point).
float blend(float from, float to, float t) { return t >= 1.f ? to : from + (to - from) * t; }

// Blends in float because the difference may be negative, then rounds to the nearest integer: 10
// to 20 at t = 0.25 gives 12.5, stored as 13. Progress outside 0 to 1 returns an end value.
uint8_t blend(uint8_t from, uint8_t to, float t) {
    if (t >= 1.f) return to;
    if (t <= 0.f) return from;
    float value = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.f, 255.f)));
}

// Rounds per step of RepeatForever; a very short action under a long frame catches up over the
// following frames instead of stalling this one.
constexpr int kMaxRoundsPerStep = 1000;

// Runs before a group stores or retains anything, so a rejected list leaves the group empty and
// its destructor has nothing to release.
bool validList(const std::vector<FiniteTimeAction*>& actions, const char* what) {
    if (actions.empty()) {
        log("%s: no actions given", what);
        return false;
    }
    if (std::find(actions.begin(), actions.end(), nullptr) != actions.end()) {
        log("%s: null action in the list", what);
        return false;
    }
    return true;
}

// Clones each action in order, so that a copied group shares no running state with its source.
std::vector<FiniteTimeAction*> cloneAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(actions.size());
    for (const FiniteTimeAction* action : actions) copies.push_back(action->clone());
    return copies;
}

}  // namespace

// --- ActionInterval ----------------------------------------------------------------------------

bool ActionInterval::initWithDuration(float duration) {
    _duration = duration > 0.f ? duration : 0.f;  // also turns NaN into 0
    _elapsed = 0.f;
    _firstTick = true;
    return true;
}

// Resets the clock as well as the target, so the same object can be run again, as RepeatForever
// does each round.
void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.f;
    _firstTick = true;
}

// The first-tick test keeps an action of duration 0 from counting as done before it has been
// stepped once.
bool ActionInterval::isDone() const { return !_firstTick && _elapsed >= _duration; }

void ActionInterval::step(float dt) {
    // The first step ignores dt and shows the start state. With duration 1 and dt 0.5, three steps
    // give progress 0, 0.5 and 1. A duration of 0 gives 1 on the first step.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.f;
    } else if (dt > 0.f) {  // time never runs back; NaN counts as nothing
        _elapsed += dt;
    }
    // elapsed >= duration gives exactly 1 (IEEE division is monotonic), so end values are exact.
    update(_duration > 0.f ? std::clamp(_elapsed / _duration, 0.f, 1.f) : 1.f);
}

// --- MoveBy / MoveTo ---------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return createAutoreleased<MoveBy>(duration, delta); }

bool MoveBy::init(float duration, const Vec2& delta) {
    _delta = delta;
    return initWithDuration(duration);
}

MoveBy* MoveBy::clone() const { return MoveBy::create(_duration, _delta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = _previous = target->getPosition();
    _end = _start + _delta;
    _drift = Vec2::ZERO;
}

// Any movement of the node since the last update counts as drift and is kept, so several moves on
// one node add up. Example: moving from x = 0 by 100, the node is put at 50 for t = 0.5; something
// else shifts it to 60; at t = 0.6 the drift is 10 and the node goes to 70.
void MoveBy::update(float t) {
    if (!_target) return;
    _drift += _target->getPosition() - _previous;
    Vec2 own = t >= 1.f ? _end : _start + _delta * t;
    Vec2 position = own + _drift;  // adding a zero drift keeps `own` exact
    _target->setPosition(position);
    _previous = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) { return createAutoreleased<MoveTo>(duration, position); }

bool MoveTo::init(float duration, const Vec2& position) {
    _destination = position;
    return initWithDuration(duration);
}

MoveTo* MoveTo::clone() const { return MoveTo::create(_duration, _destination); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The distance is known only now, as it depends on where the node stands at the start. The end
    // is set to the destination itself, because start + delta could differ from it by rounding.
    // Drift is still added, so outside movement shifts the landing point too.
    _delta = _destination - _start;
    _end = _destination;
}

// --- ScaleTo -----------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return createAutoreleased<ScaleTo>(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return createAutoreleased<ScaleTo>(duration, scaleX, scaleY);
}

bool ScaleTo::init(float duration, float scaleX, float scaleY) {
    _endX = scaleX;
    _endY = scaleY;
    return initWithDuration(duration);
}

ScaleTo* ScaleTo::clone() const { return ScaleTo::create(_duration, _endX, _endY); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at each start, so a repeated or later run scales from the node's scale at that moment.
    _startX = target->getScaleX();
    _startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!_target) return;
    _target->setScaleX(blend(_startX, _endX, t));
    _target->setScaleY(blend(_startY, _endY, t));
}

// --- RotateBy ----------------------------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float degrees) { return createAutoreleased<RotateBy>(duration, degrees); }

bool RotateBy::init(float duration, float degrees) {
    _delta = degrees;
    return initWithDuration(duration);
}

RotateBy* RotateBy::clone() const { return RotateBy::create(_duration, _delta); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
}

void RotateBy::update(float t) {
    // Sets the angle from the captured start, so unlike in MoveBy, a rotation made by other code
    // during the run is overwritten.
    if (_target) _target->setRotation(blend(_start, _start + _delta, t));
}

// --- FadeTo / FadeIn / FadeOut -----------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return createAutoreleased<FadeTo>(duration, opacity); }

bool FadeTo::init(float duration, uint8_t opacity) {
    _to = opacity;
    return initWithDuration(duration);
}

FadeTo* FadeTo::clone() const { return FadeTo::create(_duration, _to); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getOpacity();
}

void FadeTo::update(float t) {
    if (_target) _target->setOpacity(blend(_from, _to, t));
}

// Fades from the opacity the node has at the start, not from 0; a node that is already opaque
// shows no change.
FadeIn* FadeIn::create(float duration) { return createAutoreleased<FadeIn>(duration, uint8_t{255}); }

FadeIn* FadeIn::clone() const { return FadeIn::create(_duration); }

FadeOut* FadeOut::create(float duration) { return createAutoreleased<FadeOut>(duration, uint8_t{0}); }

FadeOut* FadeOut::clone() const { return FadeOut::create(_duration); }

// --- TintTo ------------------------------------------------------------------------------------

TintTo* TintTo::create(float duration, const Color3B& color) { return createAutoreleased<TintTo>(duration, color); }

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return create(duration, Color3B(red, green, blue));
}

bool TintTo::init(float duration, const Color3B& color) {
    _to = color;
    return initWithDuration(duration);
}

TintTo* TintTo::clone() const { return TintTo::create(_duration, _to); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}

void TintTo::update(float t) {
    if (!_target) return;
    _target->setColor(Color3B(blend(_from.r, _to.r, t), blend(_from.g, _to.g, t), blend(_from.b, _to.b, t)));
}

// --- DelayTime ---------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) { return createAutoreleased<DelayTime>(duration); }

bool DelayTime::init(float duration) { return initWithDuration(duration); }

DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }

// --- Sequence ----------------------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return createAutoreleased<Sequence>(actions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create(std::vector<FiniteTimeAction*>{first, second});
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!validList(actions, "Sequence")) return false;
    _actions = actions;
    _ends.clear();
    float end = 0.f;
    // Stores the running sum of durations: 1, 2 and 0.5 give ends 1, 3 and 3.5. Sub-action i
    // covers the time from the previous end to its own. Each one is retained here and released in
    // the destructor.
    for (FiniteTimeAction* action : _actions) {
        action->retain();
        end += action->getDuration();
        _ends.push_back(end);
    }
    _started.assign(_actions.size(), false);
    // The same sum as the last end, so that t = 1 lands exactly on it.
    return initWithDuration(end);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* action : _actions) action->release();
}

Sequence* Sequence::clone() const { return Sequence::create(cloneAll(_actions)); }

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Sub-actions are not started here but when their turn comes, so each captures the state its
    // predecessor left. A MoveBy after another MoveBy thus begins where the first one stopped.
    _started.assign(_actions.size(), false);
    _current = 0;
}

void Sequence::stop() {
    for (size_t i = 0; i < _actions.size(); ++i) {
        // Sub-actions whose turn never came have no start to undo. Clearing the flags afterwards
        // means a second stop does not reach them again.
        if (_started[i]) _actions[i]->stop();
    }
    _started.assign(_actions.size(), false);
    _current = 0;
    ActionInterval::stop();
}

// Finds the sub-action for the given progress and completes those passed on the way, even several
// in one call. With durations 1 and 2, t = 0.5 is time 1.5: the first gets update(1), the second
// gets (1.5 - 1) / 2 = 0.25. Once all are complete, further calls do nothing unless progress goes
// back.
void Sequence::update(float t) {
    const bool atEnd = t >= 1.f;
    const float time = t * _duration;
    const size_t count = _actions.size();

    // Eased progress may go back (bounce-out): sub-actions after the new time return to their start,
    // completed ones become current again. Instant sub-actions cannot be undone; passing them again
    // runs them again.
    while (!atEnd && _current > 0 && time < _ends[_current - 1]) {
        // The started flag stays set when going back, so the sub-action keeps its captured start
        // values and is not started again on the next pass.
        if (_current < count && _started[_current] && _actions[_current]->getDuration() > 0.f) {
            _actions[_current]->update(0.f);
        }
        --_current;
    }

    while (_current < count) {
        FiniteTimeAction* action = _actions[_current];
        if (!_started[_current]) {
            _started[_current] = true;
            action->startWithTarget(_target);
        }
        // A time equal to the end counts as complete, which lets a sub-action of duration 0 run as
        // soon as its moment is reached. At the end of the sequence the times are not compared at
        // all, so rounding cannot leave a sub-action unfinished.
        if (!atEnd && time < _ends[_current]) {
            float begin = _current == 0 ? 0.f : _ends[_current - 1];
            float duration = action->getDuration();
            action->update(duration > 0.f ? std::clamp((time - begin) / duration, 0.f, 1.f) : 1.f);
            return;
        }
        action->update(1.f);
        ++_current;
    }
}

// --- Spawn -------------------------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) { return createAutoreleased<Spawn>(actions); }

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create(std::vector<FiniteTimeAction*>{first, second});
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!validList(actions, "Spawn")) return false;
    _actions = actions;
    float longest = 0.f;
    for (FiniteTimeAction* action : _actions) {
        action->retain();
        // The group lasts as long as its longest sub-action.
        longest = std::max(longest, action->getDuration());
    }
    _complete.assign(_actions.size(), false);
    return initWithDuration(longest);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* action : _actions) action->release();
}

Spawn* Spawn::clone() const { return Spawn::create(cloneAll(_actions)); }

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _complete.assign(_actions.size(), false);
    // All start together, unlike in Sequence, so each reads the node before any of them has
    // updated it in this run.
    for (FiniteTimeAction* action : _actions) action->startWithTarget(target);
}

void Spawn::stop() {
    for (FiniteTimeAction* action : _actions) action->stop();
    ActionInterval::stop();
}

// Gives each sub-action progress by its own duration. With durations 1 and 2, t = 0.75 is time
// 1.5: the first is complete and the second gets 0.75.
void Spawn::update(float t) {
    const bool atEnd = t >= 1.f;
    const float time = t * _duration;
    for (size_t i = 0; i < _actions.size(); ++i) {
        FiniteTimeAction* action = _actions[i];
        float duration = action->getDuration();
        // A duration of 0 always takes this branch, as time is not negative in a normal run, so
        // the division below has a positive divisor.
        if (atEnd || time >= duration) {
            // Shorter sub-actions are brought to their end once and then left alone.
            if (!_complete[i]) {
                _complete[i] = true;
                action->update(1.f);
            }
        } else {
            // Eased progress may fall back below the end of a sub-action; clearing the flag lets
            // it be completed again later.
            _complete[i] = false;
            action->update(std::clamp(time / duration, 0.f, 1.f));
        }
    }
}

// --- RepeatForever -----------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) { return createAutoreleased<RepeatForever>(action); }

bool RepeatForever::init(ActionInterval* action) {
    if (!action) {
        log("RepeatForever: null action");
        return false;
    }
    action->retain();
    _inner = action;
    // No duration is set, since the repetition has no end of its own.
    return true;
}

RepeatForever::~RepeatForever() {
    if (_inner) _inner->release();
}

RepeatForever* RepeatForever::clone() const { return RepeatForever::create(_inner->clone()); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    Action::stop();
}

// Steps the inner action and, when a round ends, carries the excess time into the next. With
// duration 1, elapsed 0.9 and dt 0.25, the round ends at 1.15 and the new one starts with about
// 0.15 already run, so the rhythm does not slip with the frame rate.
void RepeatForever::step(float dt) {
    _inner->step(dt);
    for (int round = 0; round < kMaxRoundsPerStep && _inner->isDone(); ++round) {
        // Must be read before the restart, which sets the elapsed time back to 0.
        float overshoot = _inner->getElapsed() - _inner->getDuration();
        _inner->stop();
        // The restart captures the node's state afresh, so a RotateBy of 90 goes on from 90 to 180
        // instead of jumping back.
        _inner->startWithTarget(_target);
        if (_inner->getDuration() <= 0.f) break;  // runs again next frame
        // Uses up the first tick, which ignores its dt; without this call the overshoot passed
        // next would be lost.
        _inner->step(0.f);                        // the new round's first tick (t = 0)
        _inner->step(overshoot);
    }
}

}  // namespace engine
