#pragma once
// Actions that take time: moves, scales, rotations, fades, tints, delays, and the composites that
// chain (Sequence), overlap (Spawn) and loop (RepeatForever) them.
//
// Every timed action is stepped with the frame's dt and turns its elapsed time into a progress t from
// 0 to 1. The first step only starts the clock (t = 0, the action's start value is shown on that frame);
// the action is done on the step where the elapsed time reaches its duration, with t exactly 1, so end
// values are exact. A zero duration completes on the first step.

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Math.h"

namespace engine {

class ActionInterval : public FiniteTimeAction {
public:
    // Negative durations count as zero.
    bool initWithDuration(float duration);

    ActionInterval* clone() const override = 0;
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;
    // Seconds since the first step (it may pass the duration on the last step).
    float getElapsed() const { return _elapsed; }

protected:
    float _elapsed = 0.f;
    bool _firstTick = true;
};

// Moves the target by `delta`. Changes made to the position by anyone else meanwhile (another move,
// the game) are kept: the move adds only its own change since its last update.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    bool init(float duration, const Vec2& delta);

    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    Vec2 _delta;
    Vec2 _start;
    Vec2 _end;       // where the move alone would end: exact at t = 1
    Vec2 _previous;  // the position this action last set
    Vec2 _drift;     // what others added to the position since the start
};

// Moves the target to `position`, adding up with other moves like MoveBy.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    bool init(float duration, const Vec2& position);

    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;

private:
    MoveTo() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    Vec2 _destination;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool init(float duration, float scaleX, float scaleY);

    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    ScaleTo() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    float _endX = 1.f, _endY = 1.f;
    float _startX = 1.f, _startY = 1.f;
};

// Turns the target by `degrees`, clockwise for positive values (as Node::setRotation).
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    bool init(float duration, float degrees);

    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    RotateBy() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    float _delta = 0.f;
    float _start = 0.f;
};

// Fades the target's opacity from its value at the start to `opacity`.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool init(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    uint8_t _from = 255;
    uint8_t _to = 255;
};

// FadeTo full opacity.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;

private:
    FadeIn() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);
};

// FadeTo opacity 0.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;

private:
    FadeOut() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);
};

// Tints the target's colour from its value at the start to `color`, channel by channel.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    bool init(float duration, const Color3B& color);

    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    TintTo() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    Color3B _from;
    Color3B _to;
};

// Waits; changes nothing.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    bool init(float duration);
    DelayTime* clone() const override;

private:
    DelayTime() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);
};

// Lists of sub-actions handed to Sequence and Spawn: pointers to timed or instant actions (no nullptr
// literal; a null pointer value makes create return null).
template <typename T>
concept FiniteActionPointer =
    std::is_pointer_v<T> && std::derived_from<std::remove_cv_t<std::remove_pointer_t<T>>, FiniteTimeAction>;

// Runs its sub-actions one after the other; its duration is the sum of theirs. Each sub-action is
// started when its turn comes (so a MoveTo starts from where the one before it ended) and is brought
// exactly to its end before the next one starts, also when one frame spans several sub-actions; an
// instant sub-action runs exactly once when the sequence's time reaches its place.
class Sequence : public ActionInterval {
public:
    // Null when the list is empty or holds a null pointer. The sub-actions are retained.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <FiniteActionPointer... Actions>
    requires(sizeof...(Actions) > 0) static Sequence* create(Actions... actions) {
        return create(std::vector<FiniteTimeAction*>{actions...});
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    bool init(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;

    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    const std::vector<FiniteTimeAction*>& getActions() const { return _actions; }

private:
    Sequence() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    std::vector<FiniteTimeAction*> _actions;  // retained
    std::vector<float> _ends;                 // end time of each sub-action within the sequence
    std::vector<bool> _started;
    size_t _current = 0;  // the first sub-action not yet complete
};

// Runs its sub-actions at the same time; its duration is the longest of theirs.
class Spawn : public ActionInterval {
public:
    // Null when the list is empty or holds a null pointer. The sub-actions are retained.
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <FiniteActionPointer... Actions>
    requires(sizeof...(Actions) > 0) static Spawn* create(Actions... actions) {
        return create(std::vector<FiniteTimeAction*>{actions...});
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    bool init(const std::vector<FiniteTimeAction*>& actions);
    ~Spawn() override;

    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    const std::vector<FiniteTimeAction*>& getActions() const { return _actions; }

private:
    Spawn() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    std::vector<FiniteTimeAction*> _actions;  // retained
    std::vector<bool> _complete;              // brought to its end (instant ones: run)
};

// Repeats a timed action for ever; never done. Time left over at the end of a round is carried into
// the next one, so the rounds keep their rhythm whatever the frame times. An action of zero duration
// runs once per frame.
class RepeatForever : public Action {
public:
    // Null when `action` is null. The action is retained.
    static RepeatForever* create(ActionInterval* action);
    bool init(ActionInterval* action);
    ~RepeatForever() override;

    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    void step(float dt) override;
    ActionInterval* getInnerAction() const { return _inner; }

private:
    RepeatForever() = default;
    template <typename T, typename... Args>
    friend T* createAutoreleased(Args&&... args);

    ActionInterval* _inner = nullptr;  // retained
};

}  // namespace engine
