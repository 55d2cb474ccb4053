#pragma once
// The scene-graph node: a transform (position, anchor, content size, scale, clockwise rotation and an
// additional matrix), colour and opacity, children ordered by local z-order then insertion, and hooks
// into the director's scheduler, action manager and event dispatcher.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class GLProgram;
class Renderer;
class Scheduler;
class Scene;
class Touch;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    // Prefer create(): it runs init and hands the node to the autorelease pool.
    Node();
    virtual bool init();
    ~Node() override;

    // --- hierarchy ---------------------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const std::vector<Node*>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    // Children in drawing order (local z-order, then order of arrival). Sorts lazily.
    void sortAllChildren();
    // The scene this node is part of, or null.
    Scene* getScene() const;

    // --- properties --------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    // Normalised anchor: (0, 0) bottom left, (1, 1) top right of the content size.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    // When set (scenes and layers), the position is that of the bottom-left corner whatever the anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The x scale; meaningful when both are equal.
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }

    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _realOpacity; }
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    // When enabled, children multiply their own opacity / colour by this node's displayed one.
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    // Commands are executed in global z-order first (stable), then in visiting order.
    void setGlobalZOrder(float z) {
        if (z != _globalZOrder) ++s_graphRevision;
        _globalZOrder = z;
    }
    float getGlobalZOrder() const { return _globalZOrder; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    // --- transforms --------------------------------------------------------------------------
    // A matrix applied in the node's own space after its position, rotation, scale and anchor.
    void setAdditionalTransform(const Mat4& transform);
    void clearAdditionalTransform();
    const Mat4& getNodeToParentTransform() const;
    Mat4 getParentToNodeTransform() const;
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle in the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;

    // --- lifecycle ---------------------------------------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and scheduled calls of this node and its children.
    virtual void cleanup();
    bool isRunning() const { return _running; }

    // --- time --------------------------------------------------------------------------------
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Pauses / resumes this node's scheduled calls, actions and event listeners.
    virtual void pause();
    virtual void resume();

    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // --- drawing -----------------------------------------------------------------------------
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // Queues this node's own render commands; `transform` is node to world (the camera included).
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _glProgram; }
    // Visit with an identity parent transform (used to draw a subtree into a render target).
    void visit();

    static const uint32_t FLAGS_TRANSFORM_DIRTY = 1;

protected:
    void updateAnchorInPoints();
    void markTransformDirty() { _transformDirty = _transformUpdated = true; }
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, size_t index, bool cleanup);
    uint32_t processParentFlags(uint32_t parentFlags);
    // Links a node that a container keeps outside its children (a widget's image and title renderers)
    // to the container, so that transforms, colours and removal work as they do for a child.
    static void setParentOf(Node* node, Node* parent) {
        node->_parent = parent;
        ++s_graphRevision;
    }

    Vec2 _position;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    float _scaleX = 1.f;
    float _scaleY = 1.f;
    float _rotation = 0.f;
    bool _ignoreAnchorPointForPosition = false;
    Mat4 _additionalTransform;
    bool _useAdditionalTransform = false;
    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    bool _transformUpdated = true;  // changed since the last visit (drives FLAGS_TRANSFORM_DIRTY)
    Mat4 _modelViewTransform;       // node to world at the last visit

    bool _visible = true;
    uint8_t _realOpacity = 255;
    uint8_t _displayedOpacity = 255;
    Color3B _realColor;
    Color3B _displayedColor;
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;

    std::string _name;
    int _tag = INVALID_TAG;
    int _localZOrder = 0;
    float _globalZOrder = 0.f;
    unsigned _orderOfArrival = 0;

public:
    unsigned getOrderOfArrival() const { return _orderOfArrival; }
    // Changes whenever any node of the process gains or loses a child or a child moves in its parent's
    // order or a global z-order changes: whoever caches a drawing order (the event dispatcher) compares it.
    static uint64_t graphRevision() { return s_graphRevision; }

private:
    static inline uint64_t s_graphRevision = 0;

protected:
    void* _userData = nullptr;

    Node* _parent = nullptr;       // not retained
    std::vector<Node*> _children;  // retained
    bool _reorderChildDirty = false;
    bool _running = false;

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;
    GLProgram* _glProgram = nullptr;  // retained
};

}  // namespace engine
