/*
 * Turns a node-space rectangle into a scissor that is set and removed by commands inside one
 * render group. begin() and end() must be paired around the visit of the subtree. The queued
 * callback reads the matrix and rectangle stored in the object, so the object must stay alive and
 * unchanged until the frame's commands have run.
 */
#include "engine/ui/ScissorClip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

bool rectContainsWorldPoint(const Mat4& nodeToWorld, const Rect& rect, const Vec2& worldPoint) {
    Mat4 worldToNode;
    if (!nodeToWorld.inverse(worldToNode)) return false;
    return rect.containsPoint(worldToNode.transformPoint(worldPoint));
}

void ScissorClip::begin(Renderer* renderer, float globalZOrder, const Mat4& modelView, const Rect& rect) {
    _modelView = modelView;
    _rect = rect;
    _group.init(globalZOrder, *renderer);
    renderer->addCommand(&_group);
    renderer->pushGroup(_group.getRenderQueueId());
    // Inside the group the scissor commands bracket every child, whatever the children's global z.
    _beginCommand.init(-FLT_MAX);
    _beginCommand.func = [this, renderer] { pushScissor(renderer); };
    renderer->addCommand(&_beginCommand);
    renderer->pushVisitArea(transformedBounds(modelView, rect));
}

// Undoes begin() in reverse. The pop command is queued while the group is still open, or it would
// land outside the group.
void ScissorClip::end(Renderer* renderer) {
    renderer->popVisitArea();
    _endCommand.init(FLT_MAX);
    _endCommand.func = [renderer] { renderer->popScissor(); };
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
}

void ScissorClip::pushScissor(Renderer* renderer) const {
    // Node space -> normalised device coordinates -> framebuffer pixels of the current viewport.
    Rect ndc = transformedBounds(renderer->getProjection() * _modelView, _rect);
    int viewport[4];
    renderer->getViewport(viewport);
    auto toPixelX = [&](float x) {
        return static_cast<int>(
            std::lround(static_cast<float>(viewport[0]) + (x + 1.f) * 0.5f * static_cast<float>(viewport[2])));
    };
    auto toPixelY = [&](float y) {
        return static_cast<int>(
            std::lround(static_cast<float>(viewport[1]) + (y + 1.f) * 0.5f * static_cast<float>(viewport[3])));
    };
    // Outside [-1, 1] nothing is drawn anyway; fmin/fmax also turn a NaN into the bound.
    auto inside = [](float v) { return std::fmin(1.f, std::fmax(-1.f, v)); };
    // With an 800 pixel wide viewport starting at 0, x from -0.5 to 0.5 gives pixels 200 to 600;
    // 1.2 to 1.5 gives 800 to 800, an empty scissor.
    int x0 = toPixelX(inside(ndc.getMinX())), x1 = toPixelX(inside(ndc.getMaxX()));
    int y0 = toPixelY(inside(ndc.getMinY())), y1 = toPixelY(inside(ndc.getMaxY()));
    renderer->pushScissor(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace engine
