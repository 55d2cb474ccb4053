#pragma once
// Actions without duration: each does its one thing on its first step (or when its turn comes in a
// Sequence) and is done.

#include <functional>

#include "engine/actions/Action.h"

namespace engine {

class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    void startWithTarget(Node* target) override;
    bool isDone() const override { return _done; }
    void step(float dt) override;

private:
    bool _done = false;
};

// Calls a function (on the main thread, from the action manager's step).
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    bool init(std::function<void()> function);

    CallFunc* clone() const override;
    void update(float t) override;

private:
    CallFunc() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    std::function<void()> _function;
};

// Removes the target from its parent (by default with clean-up: its actions and scheduled calls
// stop). Safe while the action manager is stepping: the manager keeps the target alive until the
// end of its step.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);

    RemoveSelf* clone() const override;
    void update(float t) override;

private:
    RemoveSelf() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    bool _cleanup = true;
};

class Show : public ActionInstant {
public:
    static Show* create();
    bool init() { return true; }

    Show* clone() const override;
    void update(float t) override;

private:
    Show() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    bool init() { return true; }

    Hide* clone() const override;
    void update(float t) override;

private:
    Hide() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);
};

}  // namespace engine
