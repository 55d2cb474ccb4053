/*
 * Runs actions that finish in one step. When stepped directly, an action marks itself done and
 * calls update, where the effect happens. Sequence and Spawn call update themselves, so there the
 * effect runs without touching the done flag.
 */
#include "engine/actions/InstantActions.h"

#include "engine/scene/Node.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    // Set before update, so that if the effect starts this action again, the cleared flag is not
    // overwritten.
    _done = true;
    update(1.f);
}

CallFunc* CallFunc::create(std::function<void()> function) { return createAutoreleased<CallFunc>(std::move(function)); }

bool CallFunc::init(std::function<void()> function) {
    _function = std::move(function);
    return true;
}

// The copy gets its own std::function, including copies of whatever the function captured by
// value.
CallFunc* CallFunc::clone() const { return CallFunc::create(_function); }

void CallFunc::update(float t) {
    (void)t;
    if (_function) _function();
}

RemoveSelf* RemoveSelf::create(bool cleanup) { return createAutoreleased<RemoveSelf>(cleanup); }

bool RemoveSelf::init(bool cleanup) {
    _cleanup = cleanup;
    return true;
}

RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(_cleanup); }

void RemoveSelf::update(float t) {
    (void)t;
    // The target is null before a start and after stop; an update then does nothing.
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}

Show* Show::create() { return createAutoreleased<Show>(); }

Show* Show::clone() const { return Show::create(); }

void Show::update(float t) {
    (void)t;
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() { return createAutoreleased<Hide>(); }

Hide* Hide::clone() const { return Hide::create(); }

void Hide::update(float t) {
    (void)t;
    if (_target) _target->setVisible(false);
}

}  // namespace engine
