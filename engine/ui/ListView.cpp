/*
 * Stacks widgets from the top down and scrolls them by a single number, _offset, added to the base
 * positions relayout() stores: 0 shows the top, getMaxScrollOffset() the bottom, and values
 * outside are overscroll. Touches reach pressFrom(), moveFrom() and releaseFrom() from a pressed
 * item through interceptTouchEvent() or from the list's own handlers. Release may start a glide or
 * a bounce, which update() advances. A session spans the drag and the motion after it, so
 * listeners get one began and one ended event for the whole run.
 */
#include "engine/ui/ListView.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Beyond an end a drag moves the items by this fraction of the finger's movement...
constexpr float kOverscrollResistance = 0.5f;
// ...up to this fraction of the list's height.
constexpr float kMaxOverscrollFraction = 0.25f;
// Gliding speed decays as exp(-rate × t); past an end (bounce on) much faster.
constexpr float kGlideDecayRate = 4.f;
// Applied on top of the glide decay, so past an end speed falls as exp(-34 × t): a frame of 0.02 s
// keeps about half of it.
constexpr float kOverscrollDecayRate = 30.f;
// Slower than this (units per second) is at rest.
constexpr float kRestSpeed = 20.f;
// A spring back covers 1 - exp(-rate × t) of the remaining way.
constexpr float kBounceRate = 12.f;
// The release velocity is measured over the last this many seconds of finger movement.
constexpr float kVelocityWindow = 0.1f;
}  // namespace

ListView* ListView::create() { return createAutoreleased<ListView>(); }

bool ListView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    setTouchEnabled(true);
    // Glides, bounces and timed scrolls advance only in update().
    scheduleUpdate();
    return true;
}

// --- items -------------------------------------------------------------------------------------

void ListView::addChild(Node* child, int localZOrder) {
    Layout::addChild(child, localZOrder);
    // Only widgets that really ended up under this list become items; other nodes are children
    // that the list neither places nor scrolls.
    if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->getParent() == this) {
        _items.push_back(widget);
        relayout();
    }
}

void ListView::pushBackCustomItem(Widget* item) { addChild(item); }

void ListView::insertCustomItem(Widget* item, size_t index) {
    if (!item) return;
    // Calls the base version because this class's addChild() would also append the item at the end
    // of _items.
    Layout::addChild(item, item->getLocalZOrder());
    if (item->getParent() != this) return;
    // An index past the end appends.
    _items.insert(_items.begin() + static_cast<long>(std::min(index, _items.size())), item);
    relayout();
}

void ListView::removeChild(Node* child, bool cleanup) {
    auto it = std::find(_items.begin(), _items.end(), child);
    // Dropped from _items before the base class lets go of the child, so no pointer to a destroyed
    // item remains.
    if (it != _items.end()) _items.erase(it);
    Layout::removeChild(child, cleanup);
    relayout();
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    _items.clear();
    Layout::removeAllChildrenWithCleanup(cleanup);
    relayout();
}

void ListView::removeItem(size_t index) {
    if (index < _items.size()) removeChild(_items[index], true);
}

void ListView::removeLastItem() {
    // The check matters because size() - 1 would wrap round on an empty list.
    if (!_items.empty()) removeItem(_items.size() - 1);
}

void ListView::removeAllItems() {
    // Walks a copy, since removeChild() erases from _items during the loop. Children that are not
    // items stay.
    for (Widget* item : std::vector<Widget*>(_items)) removeChild(item, true);
}

Widget* ListView::getItem(size_t index) const { return index < _items.size() ? _items[index] : nullptr; }

long ListView::getIndex(const Widget* item) const {
    auto it = std::find(_items.begin(), _items.end(), item);
    return it == _items.end() ? -1 : static_cast<long>(it - _items.begin());
}

void ListView::setItemsMargin(float margin) {
    _itemsMargin = std::max(0.f, margin);
    relayout();
}

void ListView::setGravity(Gravity gravity) {
    _gravity = gravity;
    relayout();
}

void ListView::refreshView() { relayout(); }

void ListView::onSizeChanged() {
    Layout::onSizeChanged();
    relayout();
}

void ListView::relayout() {
    const float width = _contentSize.width, height = _contentSize.height;
    _itemBase.resize(_items.size());
    // The top edge of the next item, moving down from the list's height. With height 100, margin
    // 10 and two items 30 high anchored at their middle, the positions are 85 and 45, top ends at
    // 20 and the items' height is 100 - 20 - 10 = 70.
    float top = height;
    for (size_t i = 0; i < _items.size(); ++i) {
        Widget* item = _items[i];
        const float w = item->getContentSize().width * std::abs(item->getScaleX());
        const float h = item->getContentSize().height * std::abs(item->getScaleY());
        const Vec2 anchor = item->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : item->getAnchorPoint();
        // In a list 200 wide, an item 50 wide with anchor 0.5 gets x = 25 by default, 175 for
        // RIGHT and 100 for CENTER_HORIZONTAL.
        float x = anchor.x * w;
        if (_gravity == Gravity::RIGHT) {
            x = width - (1.f - anchor.x) * w;
        } else if (_gravity == Gravity::CENTER_HORIZONTAL) {
            x = (width - w) * 0.5f + anchor.x * w;
        }
        _itemBase[i] = Vec2(x, top - (1.f - anchor.y) * h);
        top -= h + _itemsMargin;
    }
    // The loop adds a margin after the last item too; it is taken off here.
    _itemsHeight = _items.empty() ? 0.f : height - top - _itemsMargin;
    // Items removed or shrunk: stay within the ends unless a finger or a bounce is at work.
    if (!_dragging && _motion != Motion::BOUNCING) {
        const float clamped = clampValue(_offset, 0.f, getMaxScrollOffset());
        if (clamped != _offset) {
            if (_motion == Motion::GLIDING) _motion = Motion::NONE;
            // Set directly rather than through setOffset(), so a layout correction sends no scroll
            // events.
            _offset = clamped;
        }
    }
    applyOffset();
}

void ListView::applyOffset() {
    for (size_t i = 0; i < _items.size(); ++i) _items[i]->setPosition(_itemBase[i] + Vec2(0.f, _offset));
}

// --- scrolling ---------------------------------------------------------------------------------

float ListView::getMaxScrollOffset() const { return std::max(0.f, _itemsHeight - _contentSize.height); }

Size ListView::getInnerContainerSize() const {
    return Size(_contentSize.width, std::max(_contentSize.height, _itemsHeight));
}

float ListView::getScrolledPercentVertical() const {
    const float max = getMaxScrollOffset();
    // Items that all fit count as 0 percent, which also avoids dividing by zero.
    if (max <= 0.f) return 0.f;
    return clampValue(_offset / max * 100.f, 0.f, 100.f);
}

bool ListView::outOfRange() const { return _offset < 0.f || _offset > getMaxScrollOffset(); }

// The route by which scrolling moves the items and tells the listener. The end events are sent
// only on arrival: an offset that was already at or past that end does not repeat them.
void ListView::setOffset(float offset) {
    if (std::isnan(offset) || offset == _offset) return;
    const float max = getMaxScrollOffset();
    const bool wasAtTop = _offset <= 0.f, wasAtBottom = _offset >= max;
    _offset = offset;
    applyOffset();
    // The callback may drop the last outside reference to the list, and members are still read
    // after it returns.
    RefPtr<ListView> keepAlive(this);
    sendScrollEvent(ScrollEventType::SCROLLING);
    if (!wasAtTop && _offset <= 0.f) sendScrollEvent(ScrollEventType::SCROLL_TO_TOP);
    if (!wasAtBottom && _offset >= max) sendScrollEvent(ScrollEventType::SCROLL_TO_BOTTOM);
}

void ListView::dragBy(float delta) {
    const float max = getMaxScrollOffset();
    if (!_bounceEnabled) {
        setOffset(clampValue(_offset + delta, 0.f, max));
        return;
    }
    // Inside the range the items follow the finger; whatever goes past an end is damped.
    float offset = _offset;
    // With a range of 0 to 200 and a list 100 high, a drag of 30 from offset 190 uses 10 to reach
    // the end and halves the other 20, giving 210. The limit there is 225. A drag back from
    // overscroll into the range is damped for that whole step.
    float remaining = delta;
    if (remaining < 0.f) {
        if (offset > 0.f) {
            float step = std::max(remaining, -offset);
            offset += step;
            remaining -= step;
        }
    } else if (offset < max) {
        float step = std::min(remaining, max - offset);
        offset += step;
        remaining -= step;
    }
    offset += remaining * kOverscrollResistance;
    const float limit = _contentSize.height * kMaxOverscrollFraction;
    setOffset(clampValue(offset, -limit, max + limit));
}

void ListView::jumpToTop() { jumpToPercentVertical(0.f); }

void ListView::jumpToBottom() { jumpToPercentVertical(100.f); }

void ListView::jumpToPercentVertical(float percent) {
    // Stops any motion first, which would otherwise overwrite the new offset on the next update.
    stopScrolling();
    if (std::isnan(percent)) return;
    setOffset(getMaxScrollOffset() * clampValue(percent, 0.f, 100.f) / 100.f);
}

void ListView::scrollToTop(float seconds, bool attenuated) { scrollToPercentVertical(0.f, seconds, attenuated); }

void ListView::scrollToBottom(float seconds, bool attenuated) { scrollToPercentVertical(100.f, seconds, attenuated); }

void ListView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    // Written as a negation so that NaN, like zero or a negative time, also jumps.
    if (!(seconds > 0.f)) {
        jumpToPercentVertical(percent);
        return;
    }
    if (std::isnan(percent)) return;
    _motion = Motion::AUTO;
    _velocity = 0.f;
    _autoFrom = _offset;
    // The target is fixed at the start; items added later do not move it.
    _autoTo = getMaxScrollOffset() * clampValue(percent, 0.f, 100.f) / 100.f;
    _autoDuration = seconds;
    _autoElapsed = 0.f;
    _autoAttenuated = attenuated;
    beginSession();
}

void ListView::stopScrolling() {
    _motion = Motion::NONE;
    _velocity = 0.f;
    // While a finger drags, the session stays open and releaseFrom() settles it.
    if (!_dragging) endSession();
}

void ListView::startBounce() {
    _motion = Motion::BOUNCING;
    _velocity = 0.f;
    // Callers have checked outOfRange(), so an offset that is not negative is past the bottom.
    sendScrollEvent(_offset < 0.f ? ScrollEventType::BOUNCE_TOP : ScrollEventType::BOUNCE_BOTTOM);
}

void ListView::beginSession() {
    if (_sessionActive) return;
    _sessionActive = true;
    sendScrollEvent(ScrollEventType::SCROLLING_BEGAN);
}

void ListView::endSession() {
    if (!_sessionActive) return;
    _sessionActive = false;
    sendScrollEvent(ScrollEventType::SCROLLING_ENDED);
}

float ListView::releaseVelocity() const {
    // Movement since the last update is included though it has no time of its own yet. Samples are
    // read newest first until they cover the window: with updates of 0.03 s and 6 units each, four
    // are used, giving 24 / 0.12 = 200 units per second. Without a sample the result is 0, so a
    // very quick flick does not glide.
    float distance = _pendingDelta, time = 0.f;
    for (auto it = _samples.rbegin(); it != _samples.rend() && time < kVelocityWindow; ++it) {
        distance += it->delta;
        time += it->dt;
    }
    return time > 0.f ? distance / time : 0.f;
}

void ListView::update(float dt) {
    if (!(dt > 0.f)) return;
    RefPtr<ListView> keepAlive(this);
    if (_scrollTouch) {
        // A sample is stored even when the finger rests, so that holding still before letting go
        // lowers the release velocity.
        _samples.push_back(Sample{_pendingDelta, dt});
        _pendingDelta = 0.f;
        if (_samples.size() > 32) _samples.erase(_samples.begin());
    }
    switch (_motion) {
        case Motion::NONE:
            break;
        case Motion::GLIDING: {
            const float max = getMaxScrollOffset();
            float next = _offset + _velocity * dt;
            // Without bounce the end is a hard stop.
            if (!_bounceEnabled) next = clampValue(next, 0.f, max);
            setOffset(next);
            _velocity *= std::exp(-kGlideDecayRate * dt);
            if (outOfRange()) {
                // Past an end (bounce on): brake hard, then spring back.
                _velocity *= std::exp(-kOverscrollDecayRate * dt);
                const float limit = _contentSize.height * kMaxOverscrollFraction;
                if (std::abs(_velocity) < kRestSpeed || _offset < -limit || _offset > max + limit) {
                    // Pulls a fast glide back to the overscroll limit before the bounce takes
                    // over.
                    setOffset(clampValue(_offset, -limit, max + limit));
                    startBounce();
                }
            } else if (std::abs(_velocity) < kRestSpeed || ((_offset <= 0.f || _offset >= max) && !_bounceEnabled)) {
                // At rest inside the range, or held at an end with bounce off.
                _motion = Motion::NONE;
                _velocity = 0.f;
                endSession();
            }
            break;
        }
        case Motion::BOUNCING: {
            const float target = clampValue(_offset, 0.f, getMaxScrollOffset());
            // The exponential form makes the spring independent of the frame rate. From -20, a
            // step of 0.05 s covers about 45 percent and lands near -11.
            float next = _offset + (target - _offset) * (1.f - std::exp(-kBounceRate * dt));
            // The approach alone would never quite arrive; snapping the last half unit makes the
            // equality test below succeed.
            if (std::abs(target - next) < 0.5f) next = target;
            setOffset(next);
            if (next == target) {
                _motion = Motion::NONE;
                endSession();
            }
            break;
        }
        case Motion::AUTO: {
            _autoElapsed += dt;
            float t = std::min(1.f, _autoElapsed / _autoDuration);
            // Cubic ease-out, fast first and slow at the end: half the time covers 1 - 0.125 =
            // 87.5 percent of the way.
            if (_autoAttenuated) t = 1.f - (1.f - t) * (1.f - t) * (1.f - t);
            setOffset(_autoFrom + (_autoTo - _autoFrom) * t);
            if (_autoElapsed >= _autoDuration) {
                _motion = Motion::NONE;
                endSession();
            }
            break;
        }
    }
}

// --- touches -----------------------------------------------------------------------------------

float ListView::toListY(const Vec2& worldPoint) const { return convertToNodeSpace(worldPoint).y; }

long ListView::itemIndexAt(const Vec2& worldPoint) const {
    for (size_t i = 0; i < _items.size(); ++i) {
        if (_items[i]->isVisible() && _items[i]->hitTest(worldPoint)) return static_cast<long>(i);
    }
    return -1;
}

// Starts following a finger. The sender is the pressed item, or null when the list itself was
// pressed; it is kept so that its press can be withdrawn if the touch becomes a drag.
void ListView::pressFrom(Touch* touch, Widget* sender) {
    if (_scrollTouch) return;  // one finger scrolls at a time (or this one arrived both ways)
    _scrollTouch = touch;
    _pressSender = sender;
    _lastLocation = touch->getLocation();
    _pressY = toListY(_lastLocation);
    _pendingDelta = 0.f;
    _samples.clear();
    _pressItem = -1;
    if (_motion != Motion::NONE) {
        // The finger catches a moving list: it holds it, and the touch is a drag, not a tap.
        _motion = Motion::NONE;
        _velocity = 0.f;
        // No item is selected and the session is left open; releaseFrom() then ends it or carries
        // it into a new motion.
        _dragging = true;
        if (sender) sender->yieldPressToAncestor();
        return;
    }
    _dragging = false;
    _pressItem = itemIndexAt(touch->getLocation());
    if (_pressItem >= 0) {
        _curSelectedIndex = _pressItem;
        sendSelectionEvent(EventType::ON_SELECTED_ITEM_START);
    }
}

void ListView::moveFrom(Touch* touch) {
    if (_scrollTouch.get() != touch) return;
    const Vec2 location = touch->getLocation();
    if (location == _lastLocation) return;  // the same move, heard from an item and from the list
    const float delta = toListY(location) - toListY(_lastLocation);
    // Updated even below the threshold, so the drag starts with the latest move alone and the
    // items do not jump by the distance already covered.
    _lastLocation = location;
    if (!_dragging) {
        if (std::abs(toListY(location) - _pressY) < kScrollThreshold) return;
        _dragging = true;
        if (_pressSender) _pressSender->yieldPressToAncestor();
        beginSession();
    }
    // The finger's raw movement is recorded, not the damped movement of the items.
    _pendingDelta += delta;
    dragBy(delta);
}

void ListView::releaseFrom(Touch* touch, bool cancelled) {
    if (_scrollTouch.get() != touch) return;
    RefPtr<ListView> keepAlive(this);
    // The outcome is read into locals and the touch state cleared before any callback runs.
    const bool tap = !_dragging && !cancelled;
    const long pressedItem = _pressItem;
    const float velocity = releaseVelocity();
    _scrollTouch.reset();
    _pressSender.reset();
    _pressItem = -1;
    if (!_dragging) {
        // A tap counts only if the finger lifts over the item it pressed.
        if (tap && pressedItem >= 0 && itemIndexAt(touch->getLocation()) == pressedItem) {
            _curSelectedIndex = pressedItem;
            sendSelectionEvent(EventType::ON_SELECTED_ITEM_END);
        }
        // The selection callback may have started a timed scroll, whose session must stay open.
        if (_motion == Motion::NONE) endSession();
        return;
    }
    _dragging = false;
    // Overscroll springs back even after a cancelled touch; gliding needs a real release.
    if (_bounceEnabled && outOfRange()) {
        startBounce();
    } else if (_inertiaEnabled && !cancelled && std::abs(velocity) >= kRestSpeed) {
        _motion = Motion::GLIDING;
        _velocity = velocity;
    } else {
        endSession();
    }
}

void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    RefPtr<ListView> keepAlive(this);
    switch (type) {
        case TouchEventType::BEGAN:
            pressFrom(touch, sender);
            break;
        case TouchEventType::MOVED:
            moveFrom(touch);
            break;
        case TouchEventType::ENDED:
            releaseFrom(touch, false);
            break;
        case TouchEventType::CANCELED:
            releaseFrom(touch, true);
            break;
    }
}

bool ListView::onTouchBegan(Touch* touch) {
    if (!Widget::onTouchBegan(touch)) return false;
    // No sender is passed, as no item holds this press.
    if (isPressedBy(touch)) pressFrom(touch, nullptr);
    return true;
}

void ListView::onTouchMoved(Touch* touch) {
    if (!isPressedBy(touch)) return;
    RefPtr<ListView> keepAlive(this);
    Widget::onTouchMoved(touch);
    moveFrom(touch);
}

void ListView::onTouchEnded(Touch* touch) {
    if (!isPressedBy(touch)) return;
    RefPtr<ListView> keepAlive(this);
    Widget::onTouchEnded(touch);
    releaseFrom(touch, false);
}

void ListView::onTouchCancelled(Touch* touch) {
    if (!isPressedBy(touch)) return;
    RefPtr<ListView> keepAlive(this);
    Widget::onTouchCancelled(touch);
    releaseFrom(touch, true);
}

void ListView::onExit() {
    // A finger on a list that leaves the scene is forgotten; motion stops where it is.
    _scrollTouch.reset();
    _pressSender.reset();
    _dragging = false;
    _motion = Motion::NONE;
    _velocity = 0.f;
    // Cleared directly, so leaving the scene sends no SCROLLING_ENDED event.
    _sessionActive = false;
    Layout::onExit();
}

void ListView::sendScrollEvent(ScrollEventType type) {
    if (!_scrollCallback) return;
    // Runs a copy, so a callback that replaces or clears itself does not destroy the function
    // being executed.
    ScrollViewCallback callback = _scrollCallback;
    callback(this, type);
}

void ListView::sendSelectionEvent(EventType type) {
    if (!_listViewCallback) return;
    ListViewCallback callback = _listViewCallback;
    callback(this, type);
}

}  // namespace engine
