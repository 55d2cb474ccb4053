#pragma once
// Touch and keyboard listeners. A listener is bound to a node (scene-graph priority: the front-most
// node is asked first) or has a fixed priority (lower values first, before scene-graph listeners when
// negative, after them when positive).

#include <functional>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/input/KeyCode.h"

namespace engine {

class Node;
class Touch;

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, MOUSE };

    Type getType() const { return _type; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    bool isPaused() const { return _paused; }
    Node* getSceneGraphNode() const { return _node; }
    int getFixedPriority() const { return _fixedPriority; }

protected:
    explicit EventListener(Type type) : _type(type) {}

private:
    friend class EventDispatcher;
    Type _type;
    bool _enabled = true;
    bool _paused = false;
    bool _registered = false;
    Node* _node = nullptr;  // not retained; the node removes its listeners when destroyed
    int _fixedPriority = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();

    // Returning true claims the touch: its moves, end or cancel then come to this listener.
    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;

    // A listener that forwards the four phases to `handler`'s onTouchBegan / Moved / Ended / Cancelled
    // (layers and widgets). The handler must outlive the listener's registration.
    template <typename Handler>
    static EventListenerTouchOneByOne* createForwardingTo(Handler* handler, bool swallow) {
        auto* l = create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [handler](Touch* t) { return handler->onTouchBegan(t); };
        l->onTouchMoved = [handler](Touch* t) { handler->onTouchMoved(t); };
        l->onTouchEnded = [handler](Touch* t) { handler->onTouchEnded(t); };
        l->onTouchCancelled = [handler](Touch* t) { handler->onTouchCancelled(t); };
        return l;
    }

    // A claimed touch is not offered to listeners behind this one.
    void setSwallowTouches(bool swallow) { _swallowTouches = swallow; }
    bool isSwallowTouches() const { return _swallowTouches; }
    bool hasClaimed(const Touch* touch) const;

private:
    friend class EventDispatcher;
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    bool _swallowTouches = false;
    std::vector<Touch*> _claimedTouches;  // retained
public:
    ~EventListenerTouchOneByOne() override;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

// The mouse beyond its left button (which is a touch): the wheel.
class EventListenerMouse : public EventListener {
public:
    static EventListenerMouse* create();
    // Notches of the wheel: positive away from the player (up), negative towards (down).
    std::function<void(float notches)> onScroll;

private:
    EventListenerMouse() : EventListener(Type::MOUSE) {}
};

}  // namespace engine
