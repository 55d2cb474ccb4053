/*
 * Limits drawing of a node's subtree to a rectangle by wrapping the ordinary visit in a scissor
 * begin and end. With clipping off, the visit passes straight through and each point counts as
 * inside.
 */
#include "engine/ui/ClippingRectangleNode.h"

namespace engine {

ClippingRectangleNode* ClippingRectangleNode::create() { return createAutoreleased<ClippingRectangleNode>(); }

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    ClippingRectangleNode* node = create();
    if (node) node->setClippingRegion(clippingRegion);
    return node;
}

bool ClippingRectangleNode::init() { return Node::init(); }

bool ClippingRectangleNode::clipsInWorldPoint(const Vec2& worldPoint) const {
    if (!_clippingEnabled) return true;
    return rectContainsWorldPoint(getNodeToWorldTransform(), _clippingRegion, worldPoint);
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!_clippingEnabled) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The rectangle is in this node's own space, so begin() needs the full transform; end() must
    // follow the children's visit.
    _clip.begin(renderer, _globalZOrder, parentTransform * getNodeToParentTransform(), _clippingRegion);
    Node::visit(renderer, parentTransform, parentFlags);
    _clip.end(renderer);
}

}  // namespace engine
