#include "engine/input/EventDispatcher.h"

#include <algorithm>

#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Whether `a` is drawn after `b`, given each node's path from the root (root first): a node is drawn
// after its children of negative z and before its other children, and siblings in the order of
// Node::sortAllChildren (local z, then arrival).
bool drawnAfter(const Node* const* a, size_t aLength, const Node* const* b, size_t bLength) {
    size_t i = 0;
    while (i < aLength && i < bLength && a[i] == b[i]) ++i;
    if (i == aLength && i == bLength) return false;        // the same node
    if (i == aLength) return b[i]->getLocalZOrder() < 0;   // `a` holds `b`
    if (i == bLength) return a[i]->getLocalZOrder() >= 0;  // `b` holds `a`
    if (a[i]->getLocalZOrder() != b[i]->getLocalZOrder()) return a[i]->getLocalZOrder() > b[i]->getLocalZOrder();
    return a[i]->getOrderOfArrival() > b[i]->getOrderOfArrival();
}

}  // namespace

EventDispatcher::~EventDispatcher() {
    for (EventListener* l : _listeners) l->release();
    for (Touch* t : _activeTouches) t->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->_registered) return;
    listener->retain();
    listener->_registered = true;
    listener->_node = node;
    listener->_fixedPriority = 0;
    listener->_paused = !node->isRunning();
    _listeners.push_back(listener);
    ++_listenerRevision;
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener || listener->_registered) return;
    listener->retain();
    listener->_registered = true;
    listener->_node = nullptr;
    listener->_fixedPriority = priority == 0 ? 1 : priority;
    listener->_paused = false;
    _listeners.push_back(listener);
    ++_listenerRevision;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->_registered) return;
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
    if (std::all_of(_listeners.begin(), _listeners.end(), [](EventListener* l) { return l->_registered; })) return;
    ++_listenerRevision;
    std::vector<EventListener*> removed;
    auto it =
        std::stable_partition(_listeners.begin(), _listeners.end(), [](EventListener* l) { return l->_registered; });
    removed.assign(it, _listeners.end());
    _listeners.erase(it, _listeners.end());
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

void EventDispatcher::sortListeners(int type) {
    std::vector<EventListener*>& out = _sorted[type].listeners;
    out.clear();
    _ranked.clear();
    _paths.clear();
    auto byPriority = [](const Ranked& a, const Ranked& b) {
        if (a.listener->_fixedPriority != b.listener->_fixedPriority)
            return a.listener->_fixedPriority < b.listener->_fixedPriority;
        return a.index < b.index;
    };
    auto appendFixed = [&](bool before) {
        _ranked.clear();
        for (size_t i = 0; i < _listeners.size(); ++i) {
            EventListener* l = _listeners[i];
            if (static_cast<int>(l->getType()) != type || !l->_registered || l->_node) continue;
            if ((l->_fixedPriority < 0) == before) _ranked.push_back({l, i, 0, 0});
        }
        std::sort(_ranked.begin(), _ranked.end(), byPriority);
        for (const Ranked& r : _ranked) out.push_back(r.listener);
    };
    appendFixed(true);

    // Scene-graph listeners: only those whose node is in the root's tree, front-most first.
    _ranked.clear();
    for (size_t i = 0; i < _listeners.size() && _root; ++i) {
        EventListener* l = _listeners[i];
        if (static_cast<int>(l->getType()) != type || !l->_registered || !l->_node) continue;
        const size_t begin = _paths.size();
        const Node* top = l->_node;
        for (const Node* n = l->_node; n; n = n->getParent()) {
            _paths.push_back(n);
            top = n;
        }
        if (top != _root) {
            _paths.resize(begin);
            continue;
        }
        std::reverse(_paths.begin() + static_cast<std::ptrdiff_t>(begin), _paths.end());
        _ranked.push_back({l, i, begin, _paths.size()});
    }
    std::sort(_ranked.begin(), _ranked.end(), [this](const Ranked& a, const Ranked& b) {
        const float za = a.listener->_node->getGlobalZOrder(), zb = b.listener->_node->getGlobalZOrder();
        if (za != zb) return za > zb;
        const Node* const* pa = _paths.data() + a.pathBegin;
        const Node* const* pb = _paths.data() + b.pathBegin;
        const size_t la = a.pathEnd - a.pathBegin, lb = b.pathEnd - b.pathBegin;
        if (drawnAfter(pa, la, pb, lb)) return true;
        if (drawnAfter(pb, lb, pa, la)) return false;
        return a.index < b.index;
    });
    for (const Ranked& r : _ranked) out.push_back(r.listener);

    appendFixed(false);
}

const std::vector<EventListener*>& EventDispatcher::retainListeners(int type) {
    SortedOrder& sorted = _sorted[type];
    if (!sorted.valid || sorted.listenerRevision != _listenerRevision ||
        sorted.graphRevision != Node::graphRevision() || sorted.root != _root) {
        sortListeners(type);
        sorted.listenerRevision = _listenerRevision;
        sorted.graphRevision = Node::graphRevision();
        sorted.root = _root;
        sorted.valid = true;
    }
    const auto depth = static_cast<size_t>(_dispatching - 1);
    while (_inFlight.size() <= depth) _inFlight.push_back(std::make_unique<std::vector<EventListener*>>());
    std::vector<EventListener*>& copy = *_inFlight[depth];
    copy.assign(sorted.listeners.begin(), sorted.listeners.end());
    for (EventListener* l : copy) l->retain();  // kept alive while the dispatch runs
    return copy;
}

void EventDispatcher::releaseListeners() {
    std::vector<EventListener*>& copy = *_inFlight[static_cast<size_t>(_dispatching - 1)];
    for (EventListener* l : copy) l->release();
    copy.clear();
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

void EventDispatcher::tap(InputEvent::Kind kind, int id, const Vec2& location, KeyCode key) {
    if (!_tap) return;
    InputEvent event;
    event.kind = kind;
    event.touchId = id;
    event.location = location;
    event.key = key;
    _tap(event);
}

void EventDispatcher::touchBegan(int id, const Vec2& location) {
    tap(InputEvent::Kind::TOUCH_BEGAN, id, location);
    if (!_enabled || findTouch(id)) return;
    Touch* touch = Touch::create(id, location);
    touch->retain();
    _activeTouches.push_back(touch);
    ++_dispatching;
    const auto& listeners = retainListeners(static_cast<int>(EventListener::Type::TOUCH_ONE_BY_ONE));
    for (EventListener* l : listeners) {
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
        if (!tl->_registered || tl->_paused || !tl->isEnabled() || !tl->onTouchBegan) continue;
        if (tl->onTouchBegan(touch)) {
            if (tl->_registered) {
                touch->retain();
                tl->_claimedTouches.push_back(touch);
            }
            if (tl->isSwallowTouches()) break;
        }
    }
    releaseListeners();
    --_dispatching;
    cleanRemoved();
}

void EventDispatcher::deliver(Touch* touch, Phase phase) {
    ++_dispatching;
    const auto& listeners = retainListeners(static_cast<int>(EventListener::Type::TOUCH_ONE_BY_ONE));
    for (EventListener* l : listeners) {
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
        auto claimed = std::find(tl->_claimedTouches.begin(), tl->_claimedTouches.end(), touch);
        if (claimed == tl->_claimedTouches.end()) continue;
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
    releaseListeners();
    --_dispatching;
    cleanRemoved();
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    tap(InputEvent::Kind::TOUCH_MOVED, id, location);
    Touch* touch = findTouch(id);
    if (!touch) return;
    touch->moveTo(location);
    deliver(touch, Phase::MOVED);
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    tap(InputEvent::Kind::TOUCH_ENDED, id, location);
    Touch* touch = findTouch(id);
    if (!touch) return;
    touch->moveTo(location);
    _activeTouches.erase(std::find(_activeTouches.begin(), _activeTouches.end(), touch));
    deliver(touch, Phase::ENDED);
    touch->release();
}

void EventDispatcher::touchCancelled(int id, const Vec2& location) {
    tap(InputEvent::Kind::TOUCH_CANCELLED, id, location);
    Touch* touch = findTouch(id);
    if (!touch) return;
    touch->moveTo(location);
    _activeTouches.erase(std::find(_activeTouches.begin(), _activeTouches.end(), touch));
    deliver(touch, Phase::CANCELLED);
    touch->release();
}

void EventDispatcher::cancelAllTouches() {
    while (!_activeTouches.empty()) {
        Touch* t = _activeTouches.front();
        touchCancelled(t->getId(), t->getLocation());
    }
}

void EventDispatcher::forEachListener(EventListener::Type type, const std::function<void(EventListener*)>& call) {
    if (!_enabled) return;
    ++_dispatching;
    const auto& listeners = retainListeners(static_cast<int>(type));
    for (EventListener* l : listeners) {
        // One removed or paused by an earlier call hears nothing more.
        if (l->_registered && !l->_paused && l->isEnabled()) call(l);
    }
    releaseListeners();
    --_dispatching;
    cleanRemoved();
}

void EventDispatcher::keyPressed(KeyCode code) {
    tap(InputEvent::Kind::KEY_PRESSED, 0, Vec2(), code);
    forEachListener(EventListener::Type::KEYBOARD, [code](EventListener* l) {
        auto* keyboard = static_cast<EventListenerKeyboard*>(l);
        if (keyboard->onKeyPressed) keyboard->onKeyPressed(code);
    });
}

void EventDispatcher::keyReleased(KeyCode code) {
    tap(InputEvent::Kind::KEY_RELEASED, 0, Vec2(), code);
    forEachListener(EventListener::Type::KEYBOARD, [code](EventListener* l) {
        auto* keyboard = static_cast<EventListenerKeyboard*>(l);
        if (keyboard->onKeyReleased) keyboard->onKeyReleased(code);
    });
}

void EventDispatcher::mouseScrolled(float notches) {
    forEachListener(EventListener::Type::MOUSE, [notches](EventListener* l) {
        auto* mouse = static_cast<EventListenerMouse*>(l);
        if (mouse->onScroll) mouse->onScroll(notches);
    });
}

}  // namespace engine
