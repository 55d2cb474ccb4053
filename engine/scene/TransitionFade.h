#pragma once

#include "engine/scene/Scene.h"

namespace engine {

// Fades the outgoing scene to a colour over the first half of the duration, then the incoming scene in
// over the second half. Input is blocked while it runs. The director switches to the incoming scene
// when it ends.
class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* incoming, Scene* outgoing, const Color3B& color);
    ~TransitionFade() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Scene* getIncomingScene() const { return _in; }

private:
    bool initWith(float duration, Scene* incoming, Scene* outgoing, const Color3B& color);
    Scene* _in = nullptr;    // retained
    Scene* _out = nullptr;   // retained
    Node* _cover = nullptr;  // colour layer over both, child of this scene
    float _duration = 0.f;
    float _elapsed = 0.f;
    bool _switched = false;
    bool _finished = false;
};

}  // namespace engine
