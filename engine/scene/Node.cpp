/*
 * Implements the scene tree: ownership of children, cached transforms, inherited colour and
 * opacity, enter and exit notifications, and the drawing walk. A parent retains its children,
 * while a child only points back. Setters mark the local matrix dirty, and it is rebuilt on the
 * next read, usually during visit(), which sorts the children and passes matrices and change flags
 * down. Actions, timed calls and listeners are kept by the director's services under the node as
 * target, so entering resumes them, exiting pauses them and destruction removes them.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cassert>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/render/GLProgram.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
// Shared by all nodes and raised on insertion and reordering, so siblings with equal z-order can
// be told apart by who came last.
unsigned g_orderOfArrival = 0;
}

Node* Node::create() { return createAutoreleased<Node>(); }

// The service pointers are taken once and not owned. The destructor calls through them, so the
// services must outlive the node.
Node::Node() {
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _actionManager = director->getActionManager();
    _eventDispatcher = director->getEventDispatcher();
}

Node::~Node() {
    for (Node* child : _children) {
        // A child that someone else still retains lives on, so its back pointer is cleared before
        // this parent's reference is dropped.
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    _scheduler->unscheduleAllForTarget(this);
    _actionManager->removeAllActionsFromTarget(this);
    _eventDispatcher->removeEventListenersForTarget(this);
    if (_glProgram) _glProgram->release();
}

bool Node::init() { return true; }

// --- hierarchy ---------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder) {
    assert(child && "addChild: null child");
    assert(child->_parent == nullptr && "addChild: child already has a parent");
    // Repeats the assertions' conditions for builds where assert is compiled out: the call then
    // does nothing.
    if (!child || child->_parent) return;
    insertChild(child, localZOrder);
    // A child added to a running node gets both enter notifications at once, after it has been
    // linked, so its onEnter can already reach its parent and scene. Under a stopped node they
    // wait until the parent itself enters.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);
    if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // Set before the child is added, so its onEnter already sees the tag.
    if (child) child->_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->_name = name;
    addChild(child, localZOrder);
}

// Does the linking only: it neither checks the child nor notifies it. The new child goes to the
// end of the list and is moved to its z-order place by the next sortAllChildren().
void Node::insertChild(Node* child, int localZOrder) {
    child->retain();
    child->_parent = this;
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = ++g_orderOfArrival;
    _children.push_back(child);
    _reorderChildDirty = true;
    ++s_graphRevision;
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;
    detachChild(child, static_cast<size_t>(it - _children.begin()), cleanup);
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // The exit notifications and cleanup run while the child is still linked, so its handlers can
    // reach the parent. The release comes last because it may destroy the child.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->_parent = nullptr;
    // The child may be looked up by index again during onExit: erase after the notifications.
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) _children.erase(it);
    ++s_graphRevision;
    (void)index;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    // Emptying the member list first means that handlers which add or remove children here cannot
    // disturb the loop. During the notifications the children still have their parent, but no
    // longer appear in its list.
    children.swap(_children);
    ++s_graphRevision;
    for (Node* child : children) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->_parent = nullptr;
        child->release();
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

// The fresh arrival number puts the child behind its siblings of the same z-order, even if z is
// unchanged. With A, B and C at z 0 and arrivals 1, 2 and 3, reorderChild(A, 0) gives A arrival 4
// and the order B, C, A.
void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = ++g_orderOfArrival;
    _reorderChildDirty = true;
    ++s_graphRevision;
}

void Node::setLocalZOrder(int z) {
    if (_parent) {
        _parent->reorderChild(this, z);
    } else {
        // Without a parent there is nothing to sort; the one-argument addChild() picks this value
        // up later.
        _localZOrder = z;
    }
}

// Looks at direct children only and returns the first match in the list's current order, which
// sorting can change when tags are shared.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : _children) {
        if (child->_name == name) return child;
    }
    return nullptr;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // std::sort does not keep equal elements in order, so the arrival number settles ties.
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderChildDirty = false;
}

Scene* Node::getScene() const {
    const Node* node = this;
    while (node->_parent) node = node->_parent;
    // The topmost ancestor need not be a scene, as in a detached subtree; the cast then gives
    // null.
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

// --- properties --------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    _position = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    _anchorPoint = anchor;
    updateAnchorInPoints();
}

// Must run after a change of either the anchor or the size. A 200 by 100 node with anchor (0.5,
// 0.5) gets (100, 50).
void Node::updateAnchorInPoints() {
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    _contentSize = size;
    updateAnchorInPoints();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setScale(float scale) {
    _scaleX = _scaleY = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) {
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    _rotation = degrees;
    markTransformDirty();
}

void Node::setOpacity(uint8_t opacity) {
    _realOpacity = opacity;
    // 255 leaves the node's own value unchanged, which is what a missing or non-cascading parent
    // should contribute.
    uint8_t parentOpacity = 255;
    if (_parent && _parent->_cascadeOpacityEnabled) parentOpacity = _parent->_displayedOpacity;
    updateDisplayedOpacity(parentOpacity);
}

// The product is computed as int, so it cannot overflow, and the division rounds down: a real
// opacity of 200 under a parent at 128 gives 25600 / 255 = 100. The real value stays untouched, so
// it can be combined again when the parent changes.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setColor(const Color3B& color) {
    _realColor = color;
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->_cascadeColorEnabled) parentColor = _parent->_displayedColor;
    updateDisplayedColor(parentColor);
}

// Works like the opacity, channel by channel; white is the neutral parent colour.
void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor = Color3B(static_cast<uint8_t>(_realColor.r * parentColor.r / 255),
                              static_cast<uint8_t>(_realColor.g * parentColor.g / 255),
                              static_cast<uint8_t>(_realColor.b * parentColor.b / 255));
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    _cascadeOpacityEnabled = enabled;
    // On disabling, passing 255 takes this node's share back out of the children's displayed
    // values.
    for (Node* child : _children) child->updateDisplayedOpacity(enabled ? _displayedOpacity : 255);
}

void Node::setCascadeColorEnabled(bool enabled) {
    _cascadeColorEnabled = enabled;
    for (Node* child : _children) child->updateDisplayedColor(enabled ? _displayedColor : Color3B::WHITE);
}

// --- transforms --------------------------------------------------------------------------------

void Node::setAdditionalTransform(const Mat4& transform) {
    _additionalTransform = transform;
    _useAdditionalTransform = true;
    markTransformDirty();
}

void Node::clearAdditionalTransform() {
    _useAdditionalTransform = false;
    markTransformDirty();
}

// Matrices apply to a point from right to left: additional transform, shift of the anchor to the
// origin, scale, rotation, then translation. Take position (100, 50), an anchor of (20, 10) points
// and scale 2. The corner (0, 0) goes to (-20, -10), then (-40, -20), and lands at (60, 30). With
// the anchor ignored for position, the translation becomes (120, 60) and the corner lands at (80,
// 40).
const Mat4& Node::getNodeToParentTransform() const {
    if (_transformDirty) {
        Vec2 translate = _position;
        if (_ignoreAnchorPointForPosition) translate += _anchorPointInPoints;
        Mat4 t = Mat4::translation(translate.x, translate.y);
        // The stored angle is clockwise, while a positive mathematical rotation is
        // counter-clockwise, hence the minus sign.
        if (_rotation != 0.f) t = t * Mat4::rotationZ(-degreesToRadians(_rotation));
        if (_scaleX != 1.f || _scaleY != 1.f) t = t * Mat4::scaling(_scaleX, _scaleY);
        if (_anchorPointInPoints != Vec2::ZERO)
            t = t * Mat4::translation(-_anchorPointInPoints.x, -_anchorPointInPoints.y);
        if (_useAdditionalTransform) t = t * _additionalTransform;
        _transform = t;
        _transformDirty = false;
    }
    return _transform;
}

Mat4 Node::getParentToNodeTransform() const { return getNodeToParentTransform().getInversed(); }

// Multiplies the ancestors in from the left, nearest first. It uses the local matrices and not the
// one saved by visit(), so moves made since the last frame are included.
Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Node space starts at the bottom-left corner, so subtracting the anchor makes the anchor
    // point (0, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

// Covers this node's own content size only; children that reach beyond it are not counted.
Rect Node::getBoundingBox() const {
    return transformedBounds(getNodeToParentTransform(), Rect(Vec2::ZERO, _contentSize));
}

// --- lifecycle ---------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are told, so a child added during their onEnter is entered by
    // addChild(). It is missing from the copy below and so is not entered again. The parent check
    // skips children removed by an earlier sibling.
    _running = true;
    // Children may be added or removed by their onEnter: iterate over a retained copy.
    std::vector<Node*> children = _children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->_parent == this) c->onEnter();
    }
    for (Node* c : children) c->release();
    // Starts whatever was scheduled, run or registered while the node was off stage.
    resume();
}

void Node::onEnterTransitionDidFinish() {
    std::vector<Node*> children = _children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->_parent == this) c->onEnterTransitionDidFinish();
    }
    for (Node* c : children) c->release();
}

void Node::onExitTransitionDidStart() {
    std::vector<Node*> children = _children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->_parent == this) c->onExitTransitionDidStart();
    }
    for (Node* c : children) c->release();
}

// Pauses this node and clears the running flag before the children exit, so a child added by one
// of their handlers is not entered. Nothing is removed here: paused work can continue if the node
// enters again.
void Node::onExit() {
    pause();
    _running = false;
    std::vector<Node*> children = _children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->_parent == this) c->onExit();
    }
    for (Node* c : children) c->release();
}

// Event listeners are not touched here; they are removed by the destructor.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    for (Node* child : _children) child->cleanup();
}

// --- time --------------------------------------------------------------------------------------

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    // Work scheduled on a node that is not running starts out paused and waits for the resume() in
    // onEnter(). The lambda holds a bare pointer without retaining the node, so the destructor has
    // to unschedule it.
    _scheduler->scheduleUpdate(this, priority, !_running, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { _scheduler->unscheduleUpdate(this); }

void Node::update(float dt) { (void)dt; }

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, Scheduler::REPEAT_FOREVER, 0.f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    _scheduler->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    // A repeat count of 0 means a single call, made after the delay.
    _scheduler->schedule(callback, this, 0.f, 0, delay, !_running, key);
}

void Node::unschedule(const std::string& key) { _scheduler->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return _scheduler->isScheduled(key, this); }

void Node::unscheduleAllCallbacks() { _scheduler->unscheduleAllForTarget(this); }

void Node::pause() {
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::resume() {
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this);
}

Action* Node::runAction(Action* action) {
    assert(action && "runAction: null action");
    if (!action) return nullptr;
    // As with scheduled calls, an action given to a node that is not running starts paused.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() { _actionManager->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { _actionManager->removeAction(action); }

void Node::stopActionByTag(int tag) { _actionManager->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return _actionManager->getActionByTag(tag, this); }

size_t Node::getNumberOfRunningActions() const { return _actionManager->getNumberOfRunningActionsInTarget(this); }

// --- drawing -----------------------------------------------------------------------------------

uint32_t Node::processParentFlags(uint32_t parentFlags) {
    uint32_t flags = parentFlags;
    // A change in this node is added to the parent's flags and handed down, since moving a node
    // also moves its descendants. The marker is then cleared, so the same change is reported by
    // one visit only.
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    _transformUpdated = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node hides its whole subtree. Returning before the flags are processed keeps its
    // own pending transform change for the first visit after it is shown.
    if (!_visible) return;
    uint32_t flags = processParentFlags(parentFlags);
    _modelViewTransform = parentTransform * getNodeToParentTransform();
    // The two loops rely on this order: the first stops at the first child with z-order 0 or more,
    // and the second goes on from there. Children at -1, 0 and 2 are drawn as -1, this node, 0, 2.
    sortAllChildren();
    size_t i = 0;
    for (; i < _children.size(); ++i) {
        if (_children[i]->_localZOrder >= 0) break;
        _children[i]->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, _modelViewTransform, flags);
}

void Node::visit() {
    // Outside the frame's traversal the parent transform is the identity (as inside a render target).
    visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
}

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

void Node::setGLProgram(GLProgram* program) {
    // The new program is retained before the old one is released, so passing the current program
    // again cannot drop its last reference. Null just clears it.
    if (program) program->retain();
    if (_glProgram) _glProgram->release();
    _glProgram = program;
}

}  // namespace engine
