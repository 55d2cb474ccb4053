#pragma once
// The base of the engine's widgets: a node that takes touches itself and tells a callback about them.
//
// Touches: with touch enabled the widget has a one-by-one listener with scene-graph priority (the
// front-most widget is asked first) that swallows by default. A touch begins on the widget when the
// point lies in its content rectangle under its full transform, the widget and all its ancestors are
// visible and enabled, and no clipping ancestor hides the point; the widget then claims it. While the
// finger is inside, the widget is highlighted. Lifting the finger inside reports ENDED (and a click);
// lifting it outside reports CANCELED, so a player can drag off a button to abort. One touch at a time:
// a second finger on a pressed widget is taken (so it reaches nothing behind) and ignored. Hiding,
// disabling or switching off touch during a press cancels it (CANCELED).
//
// Touch events also go to the nearest ancestor widget (interceptTouchEvent), so that a list scrolls
// when one of its rows is dragged; the list then takes over the press (the row reports CANCELED).
//
// Size: image widgets adapt their content size to their image unless told otherwise
// (ignoreContentAdaptWithSize(false), or nine-slice scaling); a size set meanwhile is remembered.
// Anchor (0.5, 0.5); colour and opacity cascade to children by default.
//
// Internal children (images, titles) are kept apart from the children: getChildren() and
// removeAllChildren() see only what the game added.

#include <functional>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/scene/Node.h"

namespace engine {

class EventListenerTouchOneByOne;

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    // Where an image comes from: a file (asset path) or a frame of the sprite-frame cache.
    enum class TextureResType { LOCAL, PLIST };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    static Widget* create();
    Widget();
    ~Widget() override;
    bool init() override;

    // --- touches -----------------------------------------------------------------------------
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    // Whether this widget's touch events are offered to its ancestors as well (on by default).
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    // One callback each; a new one replaces the old. The click follows ENDED.
    void addTouchEventListener(const TouchCallback& callback) { _touchCallback = callback; }
    void addClickEventListener(const ClickCallback& callback) { _clickCallback = callback; }

    // A disabled widget shows its disabled look and takes no touches.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    void setVisible(bool visible) override;

    // Whether a world point (a touch location) lies in the content rectangle under the full transform.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // Everything a touch needs to begin here: visible and enabled up the tree, not clipped away, hit.
    bool isTouchableAt(const Vec2& worldPoint) const;
    bool isAncestorsVisible() const;
    bool isAncestorsEnabled() const;
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    bool isPressed() const { return static_cast<bool>(_pressedTouch); }
    bool isPressedBy(const Touch* touch) const { return touch && _pressedTouch.get() == touch; }

    // An ancestor (a scrolling list) takes over the press in progress: the widget is no longer
    // highlighted for the rest of the touch, and lifting the finger reports CANCELED.
    void yieldPressToAncestor();
    // Touch events of a descendant widget. By default handed on to the next ancestor widget.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);

    // --- size --------------------------------------------------------------------------------
    // True: the content size is the natural size of what the widget shows (getVirtualRendererSize).
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void setContentSize(const Size& size) override;
    // The size last asked for with setContentSize (or adapted to).
    const Size& getCustomSize() const { return _customSize; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    // --- internal children -------------------------------------------------------------------
    void addProtectedChild(Node* child, int localZOrder = 0);
    void removeProtectedChild(Node* child, bool cleanup = true);
    const std::vector<Node*>& getProtectedChildren() const { return _protectedChildren; }
    void removeChild(Node* child, bool cleanup = true) override;
    void reorderChild(Node* child, int localZOrder) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

protected:
    // A press ended inside the widget (a click): called before the handlers hear of it, for feedback
    // such as a sound.
    virtual void onClicked() {}
    // Hooks of the look: called whenever the state is (re)applied.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    // Applies the hook of the current state (disabled, pressed or normal).
    void refreshPressState();
    // The content size changed: lay renderers out again.
    virtual void onSizeChanged() {}
    // Brings renderers up to date with state a subclass changed directly; called before drawing.
    virtual void adaptRenderers() {}
    // Content size from the image's size, unless a fixed size is in force.
    void updateContentSizeWithTextureSize(const Size& size);
    // Refreshes the displayed colour and opacity of children and internal children.
    void updateChildrenDisplayedRGBA();
    // The rest of visit once _modelViewTransform is set: internal children, children and draw.
    void visitContents(Renderer* renderer, uint32_t flags);
    // Offers a touch event to the nearest ancestor widget.
    void propagateTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    Widget* getAncestorWidget() const;
    // True when this widget clips its children and the point is outside the clipped area.
    virtual bool hidesPointFromChildren(const Vec2& worldPoint) const {
        (void)worldPoint;
        return false;
    }
    // Ends a press without a release (CANCELED), e.g. when the widget is hidden.
    void cancelPress();

    bool _ignoreSize = false;
    Size _customSize;

private:
    void sortProtectedChildren();
    void dispatchTouchEvent(TouchEventType type);

    EventListenerTouchOneByOne* _touchListener = nullptr;  // retained
    bool _swallowTouches = true;
    bool _propagateTouchEvents = true;
    bool _enabled = true;
    bool _highlighted = false;
    RefPtr<Touch> _pressedTouch;  // the finger of the press in progress
    bool _pressYielded = false;
    Vec2 _touchBeganPosition, _touchMovePosition, _touchEndPosition;
    TouchCallback _touchCallback;
    ClickCallback _clickCallback;
    std::vector<Node*> _protectedChildren;  // retained
    bool _protectedDirty = false;
};

}  // namespace engine
