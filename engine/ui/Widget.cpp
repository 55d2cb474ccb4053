/*
 * Adds a press state, touch handling, an automatic or custom content size and a second list of
 * internal children to a node. A listener forwards touches here; onTouchBegan() records the
 * pressing touch, and the later handlers ignore other touches. Each handler updates the highlight
 * first, then tells the ancestor widgets, then the widget's own callback. The size setters end in
 * onSizeChanged(), where subclasses lay out their parts. Internal children are not in the normal
 * child list, so drawing, enter, exit, cleanup and colour changes are passed on to them
 * separately.
 */
#include "engine/ui/Widget.h"

#include <algorithm>
#include <cassert>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/ui/ClippingRectangleNode.h"
#include "engine/ui/ScissorClip.h"

namespace engine {

Widget* Widget::create() { return createAutoreleased<Widget>(); }

Widget::Widget() = default;

// The listener is taken down by hand and not with setTouchEnabled(false), which could cancel a
// press and so run handlers on an object being destroyed. Internal children lose their parent
// pointer before the release, because someone else may still hold them.
Widget::~Widget() {
    if (_touchListener) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
    }
    for (Node* child : _protectedChildren) {
        setParentOf(child, nullptr);
        child->release();
    }
}

bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// --- touches -----------------------------------------------------------------------------------

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == isTouchEnabled()) return;
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::createForwardingTo(this, _swallowTouches);
        // The widget's own reference, given back when touches are disabled or in the destructor.
        _touchListener->retain();
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        // Once the listener is gone no end of the touch would arrive, and the widget would stay
        // pressed.
        cancelPress();
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow) {
    _swallowTouches = swallow;
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

void Widget::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    // The press is cancelled while the widget still counts as enabled; the refresh below then
    // switches to the disabled look.
    if (!enabled) cancelPress();
    _enabled = enabled;
    refreshPressState();
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    refreshPressState();
}

void Widget::setVisible(bool visible) {
    if (!visible && _visible) cancelPress();
    Node::setVisible(visible);
}

// Chooses one look from two flags. Disabled wins over highlighted.
void Widget::refreshPressState() {
    if (!_enabled) {
        onPressStateChangedToDisabled();
    } else if (_highlighted) {
        onPressStateChangedToPressed();
    } else {
        onPressStateChangedToNormal();
    }
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    // The point is tested in the widget's own space, from its corner at zero to its content size,
    // so rotation and scale are accounted for.
    return rectContainsWorldPoint(getNodeToWorldTransform(), Rect(Vec2::ZERO, _contentSize), worldPoint);
}

bool Widget::isAncestorsVisible() const {
    for (const Node* p = _parent; p; p = p->getParent()) {
        if (!p->isVisible()) return false;
    }
    return true;
}

bool Widget::isAncestorsEnabled() const {
    for (const Node* p = _parent; p; p = p->getParent()) {
        if (auto* w = dynamic_cast<const Widget*>(p); w && !w->isEnabled()) return false;
    }
    return true;
}

// The widget must be visible and enabled, along with its ancestors, and contain the point. The
// walk upwards then rejects points that an ancestor clips away, so a button scrolled out of a
// clipped area cannot be pressed where it is not seen.
bool Widget::isTouchableAt(const Vec2& worldPoint) const {
    if (!_visible || !_enabled || !isAncestorsVisible() || !isAncestorsEnabled()) return false;
    if (!hitTest(worldPoint)) return false;
    for (const Node* p = _parent; p; p = p->getParent()) {
        if (auto* clip = dynamic_cast<const ClippingRectangleNode*>(p)) {
            if (!clip->clipsInWorldPoint(worldPoint)) return false;
        } else if (auto* w = dynamic_cast<const Widget*>(p)) {
            if (w->hidesPointFromChildren(worldPoint)) return false;
        }
    }
    return true;
}

Widget* Widget::getAncestorWidget() const {
    for (Node* p = _parent; p; p = p->getParent()) {
        if (auto* w = dynamic_cast<Widget*>(p)) return w;
    }
    return nullptr;
}

// Goes to the nearest ancestor that is a widget, passing over plain nodes in between.
// interceptTouchEvent() there decides whether the event climbs further.
void Widget::propagateTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (Widget* ancestor = getAncestorWidget()) ancestor->interceptTouchEvent(type, sender, touch);
}

// The base version only hands the event on; a widget with propagation off ends the chain here.
void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (_propagateTouchEvents) propagateTouchEvent(type, sender, touch);
}

void Widget::dispatchTouchEvent(TouchEventType type) {
    if (!_touchCallback) return;
    TouchCallback callback = _touchCallback;  // the callback may replace itself
    callback(this, type);
}

// Keeps the touch but gives up the click: moves still reach the ancestors, the highlight stays
// off, and the release reports CANCELED instead of ENDED.
void Widget::yieldPressToAncestor() {
    if (!_pressedTouch) return;
    _pressYielded = true;
    setHighlighted(false);
}

bool Widget::onTouchBegan(Touch* touch) {
    if (!isTouchableAt(touch->getLocation())) return false;
    if (_pressedTouch) return true;  // another finger already presses this widget
    // Handlers may drop the last reference to this widget while the method is still running.
    RefPtr<Widget> keepAlive(this);
    _pressedTouch = touch;
    _pressYielded = false;
    _touchBeganPosition = _touchMovePosition = touch->getLocation();
    setHighlighted(true);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    // An ancestor may have cancelled the press while handling the event; BEGAN must not follow
    // that CANCELED.
    if (_pressedTouch.get() == touch) dispatchTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch) {
    if (_pressedTouch.get() != touch) return;
    RefPtr<Widget> keepAlive(this);
    _touchMovePosition = touch->getLocation();
    // The highlight goes off when the finger leaves the widget and comes back when it returns,
    // unless the press was yielded.
    if (!_pressYielded) setHighlighted(hitTest(_touchMovePosition));
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::MOVED, this, touch);
    if (_pressedTouch.get() == touch) dispatchTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch) {
    if (_pressedTouch.get() != touch) return;
    RefPtr<Widget> keepAlive(this);
    // Resetting _pressedTouch may drop the last reference to the touch, which is still passed to
    // the ancestors below.
    RefPtr<Touch> keepTouch(touch);
    _touchEndPosition = touch->getLocation();
    // Worked out before the yielded flag is cleared and before handlers can move or resize the
    // widget.
    const bool inside = !_pressYielded && hitTest(_touchEndPosition);
    // The press is over before anyone hears of it: handlers may disable or hide this widget.
    _pressedTouch.reset();
    _pressYielded = false;
    setHighlighted(false);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::ENDED, this, touch);
    if (inside) {
        onClicked();
        dispatchTouchEvent(TouchEventType::ENDED);
        if (_clickCallback) {
            ClickCallback callback = _clickCallback;
            callback(this);
        }
    } else {
        // Released outside or after yielding: the widget's own callback hears CANCELED, although
        // the ancestors were told ENDED.
        dispatchTouchEvent(TouchEventType::CANCELED);
    }
}

void Widget::onTouchCancelled(Touch* touch) {
    if (_pressedTouch.get() != touch) return;
    RefPtr<Widget> keepAlive(this);
    RefPtr<Touch> keepTouch(touch);
    _touchEndPosition = touch->getLocation();
    _pressedTouch.reset();
    _pressYielded = false;
    setHighlighted(false);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    dispatchTouchEvent(TouchEventType::CANCELED);
}

// Ends the press as if the system had cancelled the touch. The call is virtual, so subclasses such
// as Slider send their own cancel event too.
void Widget::cancelPress() {
    if (!_pressedTouch) return;
    onTouchCancelled(_pressedTouch.get());
}

// --- size --------------------------------------------------------------------------------------

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    _ignoreSize = ignore;
    // Node's version is called because the override below would overwrite _customSize.
    Node::setContentSize(ignore ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::setContentSize(const Size& size) {
    // Remembered even while the size is automatic. With a 200 x 20 image, setting 300 x 40 leaves
    // the widget at 200 x 20 until ignoreContentAdaptWithSize(false) brings the 300 x 40 back.
    _customSize = size;
    Node::setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    onSizeChanged();
}

void Widget::updateContentSizeWithTextureSize(const Size& size) {
    // While the size is automatic, a new image also replaces the remembered custom size, so
    // turning the automatic size off later keeps the image's size.
    if (_ignoreSize) _customSize = size;
    Node::setContentSize(_ignoreSize ? size : _customSize);
    onSizeChanged();
}

// --- internal children -------------------------------------------------------------------------

void Widget::addProtectedChild(Node* child, int localZOrder) {
    assert(child && child->getParent() == nullptr && "addProtectedChild: null child or child has a parent");
    // Repeats the assertion's test, which is absent from builds with NDEBUG.
    if (!child || child->getParent()) return;
    child->retain();
    setParentOf(child, this);
    _protectedChildren.push_back(child);
    Node::reorderChild(child, localZOrder);
    _protectedDirty = true;
    // A child added to a running widget has missed the enter calls, so they are made up for here.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    // The new child takes on the current tint and opacity at once instead of at the next change.
    if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);
    if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
}

void Widget::removeProtectedChild(Node* child, bool cleanup) {
    auto it = std::find(_protectedChildren.begin(), _protectedChildren.end(), child);
    if (it == _protectedChildren.end()) return;
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    setParentOf(child, nullptr);
    // Searched again because the exit and cleanup calls may have changed the list and invalidated
    // `it`.
    _protectedChildren.erase(std::find(_protectedChildren.begin(), _protectedChildren.end(), child));
    // Comes last, since it may destroy the child.
    child->release();
}

// Internal children have this widget as their parent too, so a request to remove one is sent to
// the list that holds it.
void Widget::removeChild(Node* child, bool cleanup) {
    if (std::find(_protectedChildren.begin(), _protectedChildren.end(), child) != _protectedChildren.end()) {
        removeProtectedChild(child, cleanup);
        return;
    }
    Node::removeChild(child, cleanup);
}

void Widget::reorderChild(Node* child, int localZOrder) {
    Node::reorderChild(child, localZOrder);
    if (std::find(_protectedChildren.begin(), _protectedChildren.end(), child) != _protectedChildren.end())
        _protectedDirty = true;
}

void Widget::sortProtectedChildren() {
    if (!_protectedDirty) return;
    // Equal z orders fall back to the order of arrival, because std::sort does not keep equal
    // elements in place.
    std::sort(_protectedChildren.begin(), _protectedChildren.end(), [](const Node* a, const Node* b) {
        if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    _protectedDirty = false;
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    adaptRenderers();
    uint32_t flags = processParentFlags(parentFlags);
    _modelViewTransform = parentTransform * getNodeToParentTransform();
    visitContents(renderer, flags);
}

// Draws in five steps: internal children below zero, normal children below zero, the widget
// itself, then the remaining internal and normal children. A normal child at -5 is therefore still
// drawn over an internal one at -1. Both indices carry on where the first loops stopped, which
// relies on the two lists being sorted.
void Widget::visitContents(Renderer* renderer, uint32_t flags) {
    sortAllChildren();
    sortProtectedChildren();
    const auto& children = _children;
    const auto& inner = _protectedChildren;
    size_t c = 0, p = 0;
    for (; p < inner.size() && inner[p]->getLocalZOrder() < 0; ++p)
        inner[p]->visit(renderer, _modelViewTransform, flags);
    for (; c < children.size() && children[c]->getLocalZOrder() < 0; ++c)
        children[c]->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    for (; p < inner.size(); ++p) inner[p]->visit(renderer, _modelViewTransform, flags);
    for (; c < children.size(); ++c) children[c]->visit(renderer, _modelViewTransform, flags);
}

void Widget::onEnter() {
    Node::onEnter();
    // Walks a copy, because a child's onEnter() may add or remove internal children. The other
    // enter and exit calls do the same.
    for (Node* child : std::vector<Node*>(_protectedChildren)) child->onEnter();
}

void Widget::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    for (Node* child : std::vector<Node*>(_protectedChildren)) child->onEnterTransitionDidFinish();
}

void Widget::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    for (Node* child : std::vector<Node*>(_protectedChildren)) child->onExitTransitionDidStart();
}

void Widget::onExit() {
    // A press does not survive leaving the scene; nobody is told (the screen is going away).
    _pressedTouch.reset();
    _pressYielded = false;
    // Changes only the look, as the touch has already been dropped and no event is sent.
    setHighlighted(false);
    Node::onExit();
    for (Node* child : std::vector<Node*>(_protectedChildren)) child->onExit();
}

void Widget::cleanup() {
    Node::cleanup();
    for (Node* child : _protectedChildren) child->cleanup();
}

// Node's version updates this widget's own value first; the internal children then receive the
// result.
void Widget::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Widget::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_cascadeColorEnabled) {
        for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
    }
}

// Pushes the displayed colour and opacity to both child lists again. Where cascading is off the
// children get white and 255, which leaves their own values undimmed.
void Widget::updateChildrenDisplayedRGBA() {
    const Color3B color = _cascadeColorEnabled ? _displayedColor : Color3B::WHITE;
    const uint8_t opacity = _cascadeOpacityEnabled ? _displayedOpacity : 255;
    for (Node* child : _children) {
        child->updateDisplayedColor(color);
        child->updateDisplayedOpacity(opacity);
    }
    for (Node* child : _protectedChildren) {
        child->updateDisplayedColor(color);
        child->updateDisplayedOpacity(opacity);
    }
}

}  // namespace engine
