/*
 * Leaves stamps of one shared texture at the positions passed to update and retires the oldest.
 * Stamps are children of the trail, and _stamps lists just those that have not begun to fade. A
 * stamp therefore leaves the list first and the scene later, when its fade ends.
 */
#include "ghost/GhostTrail.h"

#include <cstdlib>

#include "app/AssetLoading.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"

namespace {
constexpr float TWO_TO_MINUS_31 = 4.6566128730773926e-10f;  // lrand48 gives 31 bits
}

GhostTrail* GhostTrail::createWithColor(const engine::Color3B& color) {
    auto* trail = new GhostTrail();
    if (trail->initWithColor(color)) return static_cast<GhostTrail*>(trail->autorelease());
    delete trail;
    return nullptr;
}

bool GhostTrail::initWithColor(const engine::Color3B& color) {
    setColor(color);
    return init(TEXTURE);
}

bool GhostTrail::init(const std::string& textureFile) {
    if (!engine::Node::init()) return false;
    engine::Texture2D* texture = loadTextureSafe(textureFile);
    // Retained before the old texture is released, so loading the same texture again cannot free
    // it in between.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    setPosition(0.f, 0.f);
    return true;
}

GhostTrail::~GhostTrail() {
    if (_texture) _texture->release();
}

void GhostTrail::update(float dt, const engine::Vec2& position) {
    _timer += dt;
    if (_timer >= STAMP_INTERVAL) {
        expandTrail(position);
        // The excess is dropped, so with frames of 0.04 s a stamp comes every 0.12 s.
        _timer = 0.f;
    }
    removeSpriteOverLimit();
}

void GhostTrail::expandTrail(const engine::Vec2& position) {
    engine::Sprite* stamp = engine::Sprite::createWithTexture(_texture);
    if (!stamp) return;
    stamp->setRotation(static_cast<float>(lrand48()) * TWO_TO_MINUS_31 * 360.f);
    stamp->setOpacity(OPACITY);
    stamp->setColor(getColor());
    stamp->setPosition(position);
    addChild(stamp);
    _stamps.push_back(stamp);
}

void GhostTrail::removeSpriteOverLimit() {
    while (_stamps.size() > KEPT_STAMPS) {
        engine::Sprite* oldest = _stamps.front();
        oldest->runAction(engine::Sequence::create(engine::FadeOut::create(FADE_TIME), engine::RemoveSelf::create()));
        // Dropped from the list at once, because RemoveSelf later takes the sprite out of the
        // scene and the list holds no reference.
        _stamps.erase(_stamps.begin());
    }
}
