#pragma once
// Delivers touches and keys to listeners, on the main thread.
// Touch order: fixed-priority listeners below 0, then scene-graph listeners from the front-most node
// (last drawn) to the back-most, then fixed-priority listeners above 0. Listeners of nodes that are not
// running, or that are paused or disabled, are skipped (visibility is the listener's own business).

#include <functional>
#include <vector>

#include "engine/base/Math.h"
#include "engine/input/EventListener.h"
#include "engine/input/KeyCode.h"

namespace engine {

class EventListener;
class EventListenerTouchOneByOne;
class Node;
class Touch;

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

private:
    enum class Phase { MOVED, ENDED, CANCELLED };
    std::vector<EventListener*> sortedListeners(int type);
    // Calls `call` with every listener of `type` in order that is registered, running and enabled.
    void forEachListener(EventListener::Type type, const std::function<void(EventListener*)>& call);
    void deliver(Touch* touch, Phase phase);
    void cleanRemoved();
    Touch* findTouch(int id) const;

    std::vector<EventListener*> _listeners;  // retained
    std::vector<Touch*> _activeTouches;      // retained
    Node* _root = nullptr;
    bool _enabled = true;
    int _dispatching = 0;
};

}  // namespace engine
