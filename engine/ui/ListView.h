#pragma once
// A vertical list of widgets, clipped to its rectangle and scrolled by dragging.
//
// Items are the widget children, laid out from the top down in the order they were added, with a
// margin between them; gravity places them horizontally (the vertical gravities place them as LEFT
// does). A list shorter than the view stays at the top. The list scrolls when a finger drags it,
// whether the finger is on empty space or on an item (the item then loses the press and reports
// CANCELED); small moves under a threshold leave a tap on an item alone. Released with speed it
// glides on and slows down (inertia). With bounce on it can be pulled past its ends, following the
// finger at half speed, and springs back; with bounce off it stops at the ends.
//
// Events: item selection (START when a touch goes down on an item, END when it is released on that
// item without having scrolled) and scrolling (BEGAN / ENDED around every movement, SCROLLING at
// each step, SCROLL_TO_TOP / SCROLL_TO_BOTTOM on arriving at an end, BOUNCE_TOP / BOUNCE_BOTTOM when
// springing back). All motion is stepped by the list's per-frame update with the engine's frame
// time, so a run with a fixed frame time scrolls the same way every time.

#include <functional>
#include <vector>

#include "engine/ui/Layout.h"

namespace engine {

class ListView : public Layout {
public:
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    enum class ScrollEventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLLING,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
    };
    using ListViewCallback = std::function<void(Ref* sender, EventType type)>;
    using ScrollViewCallback = std::function<void(Ref* sender, ScrollEventType type)>;

    // A finger must move this far (design units, along the list) before the list scrolls.
    static constexpr float kScrollThreshold = 10.f;

    static ListView* create();
    bool init() override;

    // --- items -------------------------------------------------------------------------------
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, size_t index);
    void removeItem(size_t index);
    void removeLastItem();
    void removeAllItems();
    // Null when out of range.
    Widget* getItem(size_t index) const;
    const std::vector<Widget*>& getItems() const { return _items; }
    // -1 when `item` is not an item of this list.
    long getIndex(const Widget* item) const;
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    // Lays the items out again (call it after changing an item's size).
    void refreshView();

    // Adding a widget child appends it as an item; removing an item takes it out of the list.
    using Layout::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // --- scrolling ---------------------------------------------------------------------------
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaEnabled; }
    // How far the items have been scrolled up: 0 shows the first item at the top, getMaxScrollOffset()
    // the last one at the bottom. Outside that range only while pulled past an end (bounce).
    float getScrollOffset() const { return _offset; }
    float getMaxScrollOffset() const;
    // Width of the list × the larger of its height and the items' total height.
    Size getInnerContainerSize() const;
    // 0 at the top, 100 at the bottom.
    float getScrolledPercentVertical() const;
    void jumpToTop();
    void jumpToBottom();
    void jumpToPercentVertical(float percent);
    // Scrolls over `seconds`; attenuated: slowing down towards the end.
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    // Stops gliding, bouncing and scrolling to a target where the items are now.
    void stopScrolling();
    // A finger drags the list or it moves by itself.
    bool isScrolling() const { return _dragging || _motion != Motion::NONE; }

    long getCurSelectedIndex() const { return _curSelectedIndex; }
    void addEventListener(const ListViewCallback& callback) { _listViewCallback = callback; }
    void addScrollEventListener(const ScrollViewCallback& callback) { _scrollCallback = callback; }

    void update(float dt) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;
    void onExit() override;

protected:
    void onSizeChanged() override;

private:
    enum class Motion { NONE, GLIDING, BOUNCING, AUTO };
    struct Sample {
        float delta;
        float dt;
    };

    void relayout();
    void applyOffset();
    void setOffset(float offset);
    void dragBy(float delta);
    bool outOfRange() const;
    void startBounce();
    void beginSession();
    void endSession();
    float releaseVelocity() const;
    float toListY(const Vec2& worldPoint) const;
    long itemIndexAt(const Vec2& worldPoint) const;
    void pressFrom(Touch* touch, Widget* sender);
    void moveFrom(Touch* touch);
    void releaseFrom(Touch* touch, bool cancelled);
    void sendScrollEvent(ScrollEventType type);
    void sendSelectionEvent(EventType type);

    std::vector<Widget*> _items;  // children (retained as children)
    std::vector<Vec2> _itemBase;  // item positions at offset 0
    float _itemsMargin = 0.f;
    Gravity _gravity = Gravity::CENTER_HORIZONTAL;
    float _itemsHeight = 0.f;

    float _offset = 0.f;
    bool _bounceEnabled = false;
    bool _inertiaEnabled = true;
    Motion _motion = Motion::NONE;
    float _velocity = 0.f;  // design units per second, positive upwards
    float _autoFrom = 0.f, _autoTo = 0.f, _autoDuration = 0.f, _autoElapsed = 0.f;
    bool _autoAttenuated = false;
    bool _sessionActive = false;

    RefPtr<Touch> _scrollTouch;   // the finger that may scroll the list
    RefPtr<Widget> _pressSender;  // the item widget it went down on, if any
    bool _dragging = false;
    float _pressY = 0.f;
    Vec2 _lastLocation;
    long _pressItem = -1;
    float _pendingDelta = 0.f;
    std::vector<Sample> _samples;  // finger movement of the last frames, for the release velocity

    long _curSelectedIndex = -1;
    ListViewCallback _listViewCallback;
    ScrollViewCallback _scrollCallback;
};

}  // namespace engine
