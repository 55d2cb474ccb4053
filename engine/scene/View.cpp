/*
 * Fits a design area into a pixel frame at one uniform scale, keeps the resulting viewport and
 * passes the scale on to the glyph atlas cache.
 */
#include "engine/scene/View.h"

#include <algorithm>
#include <cmath>

#include "engine/render/FontAtlasCache.h"

namespace engine {

View::~View() { FontAtlasCache::setViewScale(1.f); }

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    (void)policy;
    // A size of zero would be a divisor in showAllViewport().
    if (width <= 0 || height <= 0) return;
    _designSize = Size(width, height);
    updateViewport();
}

Rect View::showAllViewport(const Size& frame, const Size& design) {
    // The smaller ratio makes both sides fit: 1280 × 720 in a 1000 × 1000 frame scales by 0.78125
    // to 1000 × 562.5, placed at y = 219.
    float scale = std::min(frame.width / design.width, frame.height / design.height);
    float w = design.width * scale, h = design.height * scale;
    return Rect(std::round((frame.width - w) * 0.5f), std::round((frame.height - h) * 0.5f), w, h);
}

void View::updateViewport() {
    _viewport = showAllViewport(getFrameSize(), _designSize);
    _scaleX = _scaleY = _viewport.size.width / _designSize.width;
    FontAtlasCache::setViewScale(_scaleX);
}

}  // namespace engine
