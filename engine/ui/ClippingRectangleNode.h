#pragma once
// Shows its children only inside a rectangle of its own space (a scissor: right under moved, scaled
// and rotated parents, on screen and inside render targets; under rotation the visible area is the
// rectangle's axis-aligned bounds on screen). Nested clipping nodes show the intersection. Widgets
// below a clipping node do not take touches outside the rectangle.

#include "engine/scene/Node.h"
#include "engine/ui/ScissorClip.h"

namespace engine {

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);
    bool init() override;

    void setClippingRegion(const Rect& region) { _clippingRegion = region; }
    const Rect& getClippingRegion() const { return _clippingRegion; }
    // On by default; off, the node draws its children like a plain node.
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const { return _clippingEnabled; }

    // Whether a point in world space (touch locations) is inside the visible region; true when off.
    bool clipsInWorldPoint(const Vec2& worldPoint) const;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    Rect _clippingRegion;
    bool _clippingEnabled = true;
    ScissorClip _clip;
};

}  // namespace engine
