#pragma once
// Easing: a wrapper that runs a timed action along a curve of its progress instead of linearly.
// The curves map 0 to 0 and 1 to exactly 1, so the wrapped action still ends exactly.

#include "engine/actions/IntervalActions.h"

namespace engine {

namespace easing {
// t^rate: starts slowly, ends fast (rate > 1).
float in(float t, float rate);
// t^(1/rate): starts fast, ends slowly (rate > 1).
float out(float t, float rate);
// Falls to 1 and bounces three times, each bounce smaller (parabolas meeting at 1/2.75, 2/2.75 and 2.5/2.75).
float bounceOut(float t);
}  // namespace easing

// Base of the easing wrappers: same duration as the inner action, which it starts and stops.
class ActionEase : public ActionInterval {
public:
    bool init(ActionInterval* action);
    ~ActionEase() override;

    ActionEase* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void stop() override;
    ActionInterval* getInnerAction() const { return _inner; }

protected:
    ActionInterval* _inner = nullptr;  // retained
};

class EaseIn : public ActionEase {
public:
    // Null when `action` is null. The action is retained.
    static EaseIn* create(ActionInterval* action, float rate);
    bool init(ActionInterval* action, float rate);

    EaseIn* clone() const override;
    void update(float t) override;

private:
    EaseIn() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    float _rate = 1.f;
};

class EaseOut : public ActionEase {
public:
    // Null when `action` is null. The action is retained.
    static EaseOut* create(ActionInterval* action, float rate);
    bool init(ActionInterval* action, float rate);

    EaseOut* clone() const override;
    void update(float t) override;

private:
    EaseOut() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    float _rate = 1.f;
};

class EaseBounceOut : public ActionEase {
public:
    // Null when `action` is null. The action is retained.
    static EaseBounceOut* create(ActionInterval* action);

    EaseBounceOut* clone() const override;
    void update(float t) override;

private:
    EaseBounceOut() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);
};

}  // namespace engine
