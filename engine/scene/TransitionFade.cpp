/*
 * Runs a timed scene change that is itself a scene. update() raises a colour layer to full cover,
 * swaps the scenes' lifecycle calls at half time, lowers the layer again and hands the incoming
 * scene to the director. visit() draws the scene that is current first and its own children, the
 * cover among them, afterwards. Event dispatch goes off in onEnter() and comes back at the end of
 * update() or in onExit().
 */
#include "engine/scene/TransitionFade.h"

#include <algorithm>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"

namespace engine {

TransitionFade* TransitionFade::create(float duration, Scene* incoming, Scene* outgoing, const Color3B& color) {
    auto* t = new TransitionFade();
    if (t->initWith(duration, incoming, outgoing, color)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

bool TransitionFade::initWith(float duration, Scene* incoming, Scene* outgoing, const Color3B& color) {
    if (!incoming || !Scene::init()) return false;
    // The floor keeps the division in update() defined for a zero or negative duration.
    _duration = std::max(duration, 0.0001f);
    _in = incoming;
    _in->retain();
    _out = outgoing;
    if (_out) _out->retain();
    LayerColor* cover = LayerColor::create(Color4B(color, 0));
    _cover = cover;
    addChild(cover, 1);
    return true;
}

TransitionFade::~TransitionFade() {
    if (_in) _in->release();
    if (_out) _out->release();
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    _eventDispatcher->setEnabled(false);
    scheduleUpdate();
}

void TransitionFade::onExit() {
    Scene::onExit();
    _eventDispatcher->setEnabled(true);
    if (_switched) _in->onEnterTransitionDidFinish();
}

void TransitionFade::update(float dt) {
    if (_finished) return;
    _elapsed += dt;
    float half = _duration * 0.5f;
    if (!_switched && _elapsed >= half) {
        // The outgoing scene leaves, the incoming one enters under the full cover.
        _switched = true;
        if (_out && _out->isRunning()) {
            _out->onExitTransitionDidStart();
            _out->onExit();
        }
        if (_out) _out->cleanup();
        _in->onEnter();
    }
    float t = std::min(_elapsed / _duration, 1.f);
    // Rises, then falls: with a duration of 2, an elapsed 0.5 gives t = 0.25 and opacity 128, 1
    // gives 255, and 1.5 gives 128 again.
    float cover = t < 0.5f ? t * 2.f : (1.f - t) * 2.f;
    _cover->setOpacity(static_cast<uint8_t>(cover * 255.f + 0.5f));
    if (_elapsed >= _duration) {
        _finished = true;
        _eventDispatcher->setEnabled(true);
        Director::getInstance()->replaceScene(_in);
    }
}

void TransitionFade::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Scene* shown = _switched ? _in : _out;
    if (shown) shown->visit(renderer, parentTransform, parentFlags);
    Scene::visit(renderer, parentTransform, parentFlags);
}

}  // namespace engine
