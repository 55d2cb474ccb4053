#pragma once
// Base classes of actions: something that changes a node over time.
// An action is started on a target by the action manager, stepped once per frame with the frame's dt,
// and removed when done. Concrete actions live in IntervalActions.h, InstantActions.h and EaseActions.h.

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    virtual Action* clone() const = 0;
    virtual void startWithTarget(Node* target);
    // Called when the action is removed (done or stopped).
    virtual void stop();
    virtual bool isDone() const { return true; }
    // dt: seconds since the last frame.
    virtual void step(float dt) = 0;
    // t: progress from 0 to 1.
    virtual void update(float t) { (void)t; }

    Node* getTarget() const { return _target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setTarget(Node* target) { _target = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;
    Node* _target = nullptr;  // not retained: the action manager keeps the pair alive
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float d) { _duration = d; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float _duration = 0.f;
};

}  // namespace engine
