#pragma once
// Draws a node the way a render target does (visited with an identity parent, one unit per pixel) into
// a square target of its own and returns what came out, for tests that look at pixels.

#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {
class Node;
class Texture2D;
}  // namespace engine

namespace testsupport {

struct TargetPixels {
    int size = 0;
    std::vector<uint8_t> data;  // RGBA, rows from the bottom, as GL reads them
    unsigned drawCalls = 0;     // of the drawing into the target
    unsigned vertices = 0;
    engine::Renderer::Bindings after;  // what GL had bound once the drawing was done

    // (x, y) in target pixels, y up.
    const uint8_t* at(int x, int y) const { return &data[static_cast<size_t>((y * size + x) * 4)]; }
    bool drawn(int x, int y) const { return at(x, y)[3] > 0; }
};

TargetPixels drawIntoTarget(engine::Node* node, int size = 64);

// An opaque texture of one colour, `size` pixels square (autoreleased).
engine::Texture2D* solidTexture(uint8_t r, uint8_t g, uint8_t b, int size = 8);

}  // namespace testsupport
