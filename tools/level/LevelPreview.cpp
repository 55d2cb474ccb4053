/*
 * Turns an inspected level into a PNG by building the level's nodes from the report's world and
 * parser, drawing them once into an offscreen texture and saving the pixels that come back. The
 * extent of the cleaned paths, the finish circle and the start sets the scale and position of one
 * root node, which carries both the level and the start marker. The engine needs a working GL
 * context before the call, because the size limit, the render target and the drawing all depend on
 * it.
 */
#include "LevelPreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LevelReport.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/RenderTexture.h"
#include "level/Finish.h"
#include "level/Level.h"
#include "level/LevelParser.h"
#include "level/Obstacle.h"
#include "level/Track.h"

namespace {

// The box starts inside out, so the first point sets all four edges: adding (3, 4) gives 3..3 and
// 4..4. Until then minX > maxX marks it as empty.
struct Bounds {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    void add(const engine::Vec2& p, float margin = 0) {
        minX = std::min(minX, p.x - margin);
        minY = std::min(minY, p.y - margin);
        maxX = std::max(maxX, p.x + margin);
        maxY = std::max(maxY, p.y + margin);
    }
    bool empty() const { return minX > maxX; }
};

// The start: a dot with a bar pointing along the start direction (counter-clockwise degrees).
engine::Node* startMarker(const engine::Vec2& position, float rotationDegrees, float size) {
    engine::Node* marker = engine::Node::create();
    marker->setPosition(position);
    marker->setRotation(-rotationDegrees);  // node rotation is clockwise
    const engine::Color4B red(220, 30, 40, 255);
    engine::LayerColor* dot = engine::LayerColor::create(red, size, size);
    // The anchor has to count for placing, or the square would sit with its corner on the start
    // instead of its middle.
    dot->setIgnoreAnchorPointForPosition(false);
    dot->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    dot->setRotation(45);
    marker->addChild(dot);
    engine::LayerColor* bar = engine::LayerColor::create(red, size * 2.5f, size * 0.3f);
    bar->setIgnoreAnchorPointForPosition(false);
    // Anchored at the middle of its left edge, the bar reaches out from the start along the
    // marker's own x axis, which the marker's rotation then turns.
    bar->setAnchorPoint(engine::Vec2(0, 0.5f));
    marker->addChild(bar);
    return marker;
}

}  // namespace

bool renderLevelPreview(LevelReport& inspection, int width, int height, bool preRendered, const std::string& outPath,
                        std::string& error) {
    const int maxSize = engine::GLCapabilities::getMaxTextureSize();
    // Checked before anything is built, since the picture is drawn into a single texture.
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        error = "the size must lie within 1 and " + std::to_string(maxSize) + " pixels";
        return false;
    }
    LevelParser& parser = *inspection.parser;
    engine::RefPtr<Level> level(Level::create(inspection.world.get(), parser));
    if (!level) {
        error = "the level could not be built";
        return false;
    }
    level->setLevelRenderMode(preRendered);

    Bounds bounds;
    for (const Track* track : parser.getTracks())
        for (const auto& p : track->cleanPath()) bounds.add(p);
    for (const Obstacle* obstacle : parser.getObstacles())
        for (const auto& p : obstacle->cleanPath()) bounds.add(p);
    if (const Finish* finish = parser.getFinish()) bounds.add(finish->getCenterOfCircle(), Finish::RADIUS);
    bounds.add(parser.getStartPosition());
    // A level with little more than a start has almost no extent, and the division for the scale
    // would blow up. A lone start at (100, 100) gets the box -500..500 on both axes.
    if (bounds.empty() || bounds.maxX - bounds.minX < 1 || bounds.maxY - bounds.minY < 1) {
        bounds.add(engine::Vec2(-500, -500));
        bounds.add(engine::Vec2(500, 500));
    }
    const float spanX = bounds.maxX - bounds.minX, spanY = bounds.maxY - bounds.minY;
    const float pixelsWide = static_cast<float>(width), pixelsHigh = static_cast<float>(height);
    // The tighter axis decides, and 8 % stays free. A span of 2000 x 1000 in 1024 x 1024 gives
    // 0.92 * 0.512 = 0.471, so the level is 942 pixels wide with 41 left on each side.
    const float scale = 0.92f * std::min(pixelsWide / spanX, pixelsHigh / spanY);  // image pixels per world unit

    engine::RefPtr<engine::Node> root(engine::Node::create());
    root->addChild(level.get());
    // Sized by the larger span, so the marker looks alike in small and large levels; order 10 puts
    // it above the level.
    root->addChild(startMarker(parser.getStartPosition(), parser.getStartRotation(), 0.018f * std::max(spanX, spanY)),
                   10);
    root->setScale(scale);
    // Puts the middle of the box on the middle of the picture.
    root->setPosition(pixelsWide * 0.5f - scale * (bounds.minX + spanX * 0.5f),
                      pixelsHigh * 0.5f - scale * (bounds.minY + spanY * 0.5f));

    engine::RefPtr<engine::RenderTexture> target(engine::RenderTexture::create(width, height));
    if (!target) {
        error = "no render target of that size";
        return false;
    }
    target->beginWithClear(1, 1, 1, 1);
    root->visit();
    target->end();
    // The pixels may be read only after the renderer has run what the visit queued.
    engine::Director::getInstance()->getRenderer()->render();
    std::vector<uint8_t> pixels = target->readPixels();
    root->removeAllChildren();

    // The target's rows run from the bottom; a picture's from the top.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * row], &pixels[static_cast<size_t>(height - 1 - y) * row], row);
    // Blending can leave alpha below 255 in the target; the PNG is to be opaque.
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    engine::Image image;
    image.initWithPixels(width, height, std::move(flipped));
    if (!image.saveToPNG(outPath)) {
        error = "can't write " + outPath;
        return false;
    }
    return true;
}
