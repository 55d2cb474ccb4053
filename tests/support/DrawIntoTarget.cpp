/*
 * Renders a node into a square off-screen target and collects its pixels, draw statistics and GL
 * bindings, and builds plain one-colour textures to draw with. The counters are reset before the
 * node is visited, so they cover this drawing alone.
 */
#include "support/DrawIntoTarget.h"

#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"

namespace testsupport {

TargetPixels drawIntoTarget(engine::Node* node, int size) {
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    engine::RenderTexture* target = engine::RenderTexture::create(size, size);
    renderer->resetStats();
    target->beginWithClear(0, 0, 0, 0);
    node->visit();
    target->end();
    // The visit only queues commands; the drawing happens here, so counters, bindings and pixels
    // are read afterwards. The bindings come before readPixels, which may change them.
    renderer->render();
    TargetPixels out;
    out.size = size;
    out.drawCalls = renderer->getDrawnBatches();
    out.vertices = renderer->getDrawnVertices();
    out.after = renderer->getBindings();
    out.data = target->readPixels();
    return out;
}

engine::Texture2D* solidTexture(uint8_t r, uint8_t g, uint8_t b, int size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    engine::Texture2D* texture = engine::Texture2D::createWithData(
        pixels.data(), pixels.size(), engine::Texture2D::PixelFormat::RGBA8888, size, size);
    // With alpha at 255, premultiplied and straight colours are identical, so the bytes need no
    // conversion.
    texture->setPremultipliedAlpha(true);
    return texture;
}

}  // namespace testsupport
