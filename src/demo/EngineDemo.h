#pragma once
// A small scene of the engine (cards, a marker that follows the finger), started with "--demo engine".
// The end-to-end test of the engine's drawing and input runs it.

namespace engine {
class Scene;
}

class EngineDemo {
public:
    static engine::Scene* scene();
};
