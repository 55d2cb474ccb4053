/*
 * Turns input into callbacks with one pattern: take a sorted, retained snapshot of the listeners,
 * call those still eligible, release the snapshot and clean up. A touch stays in _activeTouches
 * from its beginning until it ends or is cancelled. touchBegan records which listeners claimed it,
 * and deliver sends the later phases to those claimants alone. Keys and the wheel go through
 * forEachListener, where nothing is claimed or swallowed. Removing a listener during a dispatch
 * just clears its flag, and cleanRemoved drops it when the outermost dispatch has finished.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Drawing order of every node of the running scene (children with negative z first, then the node).
void collectOrder(Node* node, std::unordered_map<const Node*, unsigned>& order, unsigned& counter) {
    // The split at z 0 below relies on sorted children. A node with children at z -1 and 2 yields
    // the first child as 0, the node as 1 and the second child as 2.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectOrder(children[i], order, counter);
    order[node] = counter++;
    for (; i < children.size(); ++i) collectOrder(children[i], order, counter);
}

}  // namespace

EventDispatcher::~EventDispatcher() {
    for (EventListener* l : _listeners) l->release();
    for (Touch* t : _activeTouches) t->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A listener can be registered once at a time; adding it again is ignored and does not change
    // its node or priority.
    if (!listener || !node || listener->_registered) return;
    listener->retain();
    listener->_registered = true;
    listener->_node = node;
    listener->_fixedPriority = 0;
    // On a node that is not running yet, the listener stays silent until
    // resumeEventListenersForTarget is called for that node.
    listener->_paused = !node->isRunning();
    _listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener || listener->_registered) return;
    listener->retain();
    listener->_registered = true;
    listener->_node = nullptr;
    // Priority 0 is what scene-graph listeners carry, so a fixed 0 is stored as 1 and comes after
    // them.
    listener->_fixedPriority = priority == 0 ? 1 : priority;
    listener->_paused = false;
    _listeners.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->_registered) return;
    // Clearing the flag takes effect at once, even in a dispatch under way, because the loops test
    // it before each call.
    listener->_registered = false;
    listener->_node = nullptr;
    cleanRemoved();
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    for (EventListener* l : _listeners) {
        if (l->_node == node) {
            l->_registered = false;
            l->_node = nullptr;
        }
    }
    cleanRemoved();
}

void EventDispatcher::removeAllEventListeners() {
    for (EventListener* l : _listeners) {
        l->_registered = false;
        l->_node = nullptr;
    }
    cleanRemoved();
}

void EventDispatcher::cleanRemoved() {
    if (_dispatching > 0) return;  // removed listeners are dropped after the dispatch
    std::vector<EventListener*> removed;
    auto it =
        std::stable_partition(_listeners.begin(), _listeners.end(), [](EventListener* l) { return l->_registered; });
    removed.assign(it, _listeners.end());
    _listeners.erase(it, _listeners.end());
    // Released last, when _listeners is consistent again: destroying a listener destroys its
    // callbacks, and what they captured may call back into the dispatcher.
    for (EventListener* l : removed) l->release();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node) {
    for (EventListener* l : _listeners) {
        if (l->_node == node) l->_paused = true;
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* node) {
    for (EventListener* l : _listeners) {
        if (l->_node == node) l->_paused = false;
    }
}

// The result is a snapshot, so a listener added by a callback first hears the next event. The
// caller must release every entry.
std::vector<EventListener*> EventDispatcher::sortedListeners(int type) {
    std::vector<EventListener*> fixedBefore, graph, fixedAfter;
    for (EventListener* l : _listeners) {
        if (static_cast<int>(l->getType()) != type || !l->_registered) continue;
        if (l->_node) {
            graph.push_back(l);
        } else if (l->_fixedPriority < 0) {
            fixedBefore.push_back(l);
        } else {
            fixedAfter.push_back(l);
        }
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->_fixedPriority < b->_fixedPriority;
    };
    std::stable_sort(fixedBefore.begin(), fixedBefore.end(), byPriority);
    std::stable_sort(fixedAfter.begin(), fixedAfter.end(), byPriority);
    if (!graph.empty()) {
        std::unordered_map<const Node*, unsigned> order;
        unsigned counter = 0;
        // The whole tree is numbered again for each event that has scene-graph listeners, so
        // changes of z order or parent count from the next event on.
        if (_root) collectOrder(_root, order, counter);
        // Nodes outside the root's tree never receive events.
        graph.erase(std::remove_if(graph.begin(), graph.end(),
                                   [&](EventListener* l) { return order.find(l->_node) == order.end(); }),
                    graph.end());
        std::stable_sort(graph.begin(), graph.end(), [&](const EventListener* a, const EventListener* b) {
            float za = a->_node->getGlobalZOrder(), zb = b->_node->getGlobalZOrder();
            // Global z decides first, and drawing order breaks ties: at equal global z, a node
            // numbered 7 is asked before one numbered 3.
            if (za != zb) return za > zb;
            return order[a->_node] > order[b->_node];
        });
    }
    std::vector<EventListener*> all;
    all.reserve(fixedBefore.size() + graph.size() + fixedAfter.size());
    all.insert(all.end(), fixedBefore.begin(), fixedBefore.end());
    all.insert(all.end(), graph.begin(), graph.end());
    all.insert(all.end(), fixedAfter.begin(), fixedAfter.end());
    for (EventListener* l : all) l->retain();  // kept alive while the dispatch runs
    return all;
}

Touch* EventDispatcher::findTouch(int id) const {
    for (Touch* t : _activeTouches) {
        if (t->getId() == id) return t;
    }
    return nullptr;
}

bool EventDispatcher::getTouchLocation(int id, Vec2& out) const {
    Touch* t = findTouch(id);
    if (!t) return false;
    out = t->getLocation();
    return true;
}

void EventDispatcher::touchBegan(int id, const Vec2& location) {
    if (!_enabled || findTouch(id)) return;
    Touch* touch = Touch::create(id, location);
    touch->retain();
    _activeTouches.push_back(touch);
    // A counter, not a flag, since a callback may start another dispatch; the inner one must not
    // drop listeners that the outer one is still using.
    ++_dispatching;
    auto listeners = sortedListeners(static_cast<int>(EventListener::Type::TOUCH_ONE_BY_ONE));
    for (EventListener* l : listeners) {
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
        // Tested here as well as in sortedListeners, because an earlier callback in this loop may
        // have removed, paused or disabled this listener.
        if (!tl->_registered || tl->_paused || !tl->isEnabled() || !tl->onTouchBegan) continue;
        if (tl->onTouchBegan(touch)) {
            // A listener that removed itself in its callback gets no claim, though its swallow
            // setting still applies below.
            if (tl->_registered) {
                // Each claim holds its own reference, given back in deliver when the touch ends or
                // is cancelled, or in the listener's destructor.
                touch->retain();
                tl->_claimedTouches.push_back(touch);
            }
            if (tl->isSwallowTouches()) break;
        }
    }
    for (EventListener* l : listeners) l->release();
    --_dispatching;
    cleanRemoved();
}

void EventDispatcher::deliver(Touch* touch, Phase phase) {
    ++_dispatching;
    auto listeners = sortedListeners(static_cast<int>(EventListener::Type::TOUCH_ONE_BY_ONE));
    for (EventListener* l : listeners) {
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
        auto claimed = std::find(tl->_claimedTouches.begin(), tl->_claimedTouches.end(), touch);
        if (claimed == tl->_claimedTouches.end()) continue;
        // The claim goes before the callback runs, so hasClaimed is already false inside
        // onTouchEnded and onTouchCancelled. The touch survives this release because touchEnded
        // and touchCancelled hold their reference until deliver returns.
        if (phase != Phase::MOVED) {
            tl->_claimedTouches.erase(claimed);
            touch->release();
        }
        // A removed or disabled listener loses the touch silently; a paused one still hears its end.
        if (!tl->_registered || !tl->isEnabled()) continue;
        if (phase == Phase::MOVED) {
            if (!tl->_paused && tl->onTouchMoved) tl->onTouchMoved(touch);
        } else if (phase == Phase::ENDED) {
            if (tl->onTouchEnded) tl->onTouchEnded(touch);
        } else {
            if (tl->onTouchCancelled) tl->onTouchCancelled(touch);
        }
        if (tl->isSwallowTouches()) break;
    }
    for (EventListener* l : listeners) l->release();
    --_dispatching;
    cleanRemoved();
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    Touch* touch = findTouch(id);
    if (!touch) return;
    touch->moveTo(location);
    deliver(touch, Phase::MOVED);
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    Touch* touch = findTouch(id);
    if (!touch) return;
    touch->moveTo(location);
    // Taken off the list before delivery, so callbacks no longer find the id among the active
    // touches and a new touch may use it. The list's reference passes to this method, which
    // releases it after deliver.
    _activeTouches.erase(std::find(_activeTouches.begin(), _activeTouches.end(), touch));
    deliver(touch, Phase::ENDED);
    touch->release();
}

void EventDispatcher::touchCancelled(int id, const Vec2& location) {
    Touch* touch = findTouch(id);
    if (!touch) return;
    touch->moveTo(location);
    _activeTouches.erase(std::find(_activeTouches.begin(), _activeTouches.end(), touch));
    deliver(touch, Phase::CANCELLED);
    touch->release();
}

void EventDispatcher::cancelAllTouches() {
    // Takes the front afresh each time because callbacks may change the list. Each pass makes
    // progress, as touchCancelled erases the touch before delivering.
    while (!_activeTouches.empty()) {
        Touch* t = _activeTouches.front();
        touchCancelled(t->getId(), t->getLocation());
    }
}

void EventDispatcher::forEachListener(EventListener::Type type, const std::function<void(EventListener*)>& call) {
    // Disabling the dispatcher blocks keys, the wheel and new touches, while touches already down
    // still deliver their moves and ends.
    if (!_enabled) return;
    ++_dispatching;
    auto listeners = sortedListeners(static_cast<int>(type));
    for (EventListener* l : listeners) {
        // One removed or paused by an earlier call hears nothing more.
        if (l->_registered && !l->_paused && l->isEnabled()) call(l);
    }
    for (EventListener* l : listeners) l->release();
    --_dispatching;
    cleanRemoved();
}

void EventDispatcher::keyPressed(KeyCode code) {
    forEachListener(EventListener::Type::KEYBOARD, [code](EventListener* l) {
        // The static cast relies on forEachListener passing on listeners of the requested type
        // only.
        auto* keyboard = static_cast<EventListenerKeyboard*>(l);
        if (keyboard->onKeyPressed) keyboard->onKeyPressed(code);
    });
}

void EventDispatcher::keyReleased(KeyCode code) {
    forEachListener(EventListener::Type::KEYBOARD, [code](EventListener* l) {
        auto* keyboard = static_cast<EventListenerKeyboard*>(l);
        if (keyboard->onKeyReleased) keyboard->onKeyReleased(code);
    });
}

void EventDispatcher::mouseScrolled(float notches) {
    forEachListener(EventListener::Type::MOUSE, [notches](EventListener* l) {
        auto* mouse = static_cast<EventListenerMouse*>(l);
        // An unset callback is skipped, since calling an empty std::function throws.
        if (mouse->onScroll) mouse->onScroll(notches);
    });
}

}  // namespace engine
