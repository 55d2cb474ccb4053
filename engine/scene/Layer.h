#pragma once

#include "engine/scene/Node.h"

namespace engine {

class EventListenerTouchOneByOne;

// A full-screen node. With touch enabled it receives one-by-one touches through the virtual
// onTouch* handlers (scene-graph priority; a began that returns true claims the touch).
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    ~Layer() override;

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }
    void setSwallowsTouches(bool swallow);

    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);

private:
    EventListenerTouchOneByOne* _touchListener = nullptr;  // retained
    bool _swallowsTouches = false;
};

// A layer filled with one colour (drawn with the position-colour program).
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    ~LayerColor() override;

private:
    struct Impl;
    Impl* _impl = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace engine
