#pragma once
// Clipping of a subtree to a rectangle of a node (used by ClippingRectangleNode and Layout).
// begin() queues a group whose first command pushes a scissor and whose last pops it; everything
// queued in between is clipped. The scissor pixels are computed when the commands execute, from the
// renderer's projection and viewport of that moment, so a clip is right on screen and inside render
// targets alike. Under a rotated parent the scissor is the axis-aligned bounds of the rectangle.
// Nested clips intersect (the renderer keeps a scissor stack).

#include "engine/base/Math.h"
#include "engine/render/RenderCommand.h"

namespace engine {

class Renderer;

class ScissorClip {
public:
    // `modelView`: node to world (the space the renderer draws in); `rect` in the node's space.
    // Also narrows off-screen culling of the subtree to the clipped area.
    void begin(Renderer* renderer, float globalZOrder, const Mat4& modelView, const Rect& rect);
    void end(Renderer* renderer);

private:
    void pushScissor(Renderer* renderer) const;

    GroupCommand _group;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    Mat4 _modelView;
    Rect _rect;
};

// Whether `worldPoint` lies in `rect` of the node whose node-to-world transform is `nodeToWorld`.
// False when the transform cannot be inverted (a node scaled to zero covers nothing).
bool rectContainsWorldPoint(const Mat4& nodeToWorld, const Rect& rect, const Vec2& worldPoint);

}  // namespace engine
