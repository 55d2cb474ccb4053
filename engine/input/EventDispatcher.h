#pragma once
// Delivers touches and keys to listeners, on the main thread.
// Touch order: fixed-priority listeners below 0, then scene-graph listeners from the front-most node
// (last drawn) to the back-most, then fixed-priority listeners above 0. Listeners of nodes that are not
// running, or that are paused or disabled, are skipped (visibility is the listener's own business).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/input/EventListener.h"
#include "engine/input/KeyCode.h"

namespace engine {

class EventListener;
class EventListenerTouchOneByOne;
class Node;
class Touch;

// One call of the input side of the dispatcher, as it arrives (before any listener hears it).
struct InputEvent {
    enum class Kind { TOUCH_BEGAN, TOUCH_MOVED, TOUCH_ENDED, TOUCH_CANCELLED, KEY_PRESSED, KEY_RELEASED };
    Kind kind = Kind::TOUCH_BEGAN;
    int touchId = 0;
    Vec2 location;  // design coordinates (touches)
    KeyCode key = KeyCode::UNKNOWN;
};

class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    ~EventDispatcher();

    // Retains the listener.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node);
    void resumeEventListenersForTarget(Node* node);
    void setEnabled(bool enabled) { _enabled = enabled; }
    // The tree whose nodes' listeners receive touches: the director sets its running scene here. Not
    // retained; null delivers touches to fixed-priority listeners only.
    void setSceneRoot(Node* root) { _root = root; }
    Node* getSceneRoot() const { return _root; }

    // Touch input in design coordinates. Ids identify fingers; a began for an id that is down is ignored.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id, const Vec2& location);
    // Where an active touch is now; false when no touch has that id.
    bool getTouchLocation(int id, Vec2& out) const;
    // Ends every active touch as cancelled (e.g. when the application goes to the background).
    void cancelAllTouches();
    size_t activeTouchCount() const { return _activeTouches.size(); }

    void keyPressed(KeyCode code);
    void keyReleased(KeyCode code);
    // The mouse wheel turned by `notches` (positive: up), to every mouse listener.
    void mouseScrolled(float notches);

    // Hears every touch and key call above, ignored ones included (a run's input recorder); empty: none.
    void setInputTap(std::function<void(const InputEvent&)> tap) { _tap = std::move(tap); }

private:
    enum class Phase { MOVED, ENDED, CANCELLED };
    static constexpr int kTypes = 3;  // one order per EventListener::Type
    // The listeners of `type` in delivery order, each retained until releaseListeners(). The order is
    // kept between events and made again only when the listeners or the scene graph changed (see
    // Node::graphRevision), so an event allocates nothing once the buffers have grown.
    const std::vector<EventListener*>& retainListeners(int type);
    void releaseListeners();
    void sortListeners(int type);
    // Calls `call` with every listener of `type` in order that is registered, running and enabled.
    void forEachListener(EventListener::Type type, const std::function<void(EventListener*)>& call);
    void deliver(Touch* touch, Phase phase);
    void cleanRemoved();
    void tap(InputEvent::Kind kind, int id, const Vec2& location, KeyCode key = KeyCode::UNKNOWN);
    Touch* findTouch(int id) const;

    std::vector<EventListener*> _listeners;  // retained
    std::vector<Touch*> _activeTouches;      // retained
    Node* _root = nullptr;
    bool _enabled = true;
    int _dispatching = 0;
    std::function<void(const InputEvent&)> _tap;

    // The order of each type and what it was made from.
    struct SortedOrder {
        std::vector<EventListener*> listeners;  // not retained: any removal makes it stale
        uint64_t listenerRevision = 0, graphRevision = 0;
        const Node* root = nullptr;
        bool valid = false;
    };
    SortedOrder _sorted[kTypes];
    uint64_t _listenerRevision = 0;  // counts additions and removals of listeners
    // One copy of the order per dispatch in progress (a listener may dispatch again), kept for reuse.
    std::vector<std::unique_ptr<std::vector<EventListener*>>> _inFlight;
    // Scratch of sortListeners: each scene-graph listener with its node's path from the root.
    struct Ranked {
        EventListener* listener;
        size_t index;               // in _listeners: ties keep the order of registration
        size_t pathBegin, pathEnd;  // in _paths, root first
    };
    std::vector<Ranked> _ranked;
    std::vector<const Node*> _paths;
};

}  // namespace engine
