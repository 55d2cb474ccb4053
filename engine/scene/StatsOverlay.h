#pragma once
// The frame statistics in the bottom-left corner: draw calls, vertices and frames per second, drawn with
// a built-in 3 × 5 pixel font so it needs no font file.

#include <memory>

namespace engine {

class Node;
class Renderer;

class StatsOverlay {
public:
    StatsOverlay();
    ~StatsOverlay();
    // Updates the text from the last frame's figures and queues its drawing.
    void draw(Renderer* renderer, unsigned drawCalls, unsigned vertices, float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
