/*
 * Drops a row of stamps behind a moving position and bounds how many of them are drawn. update
 * gathers frame time and calls expandTrail, which makes each stamp a child and also enters it in
 * _rendered, a retained list beside the node's children. From then on the stamp's own draw takes
 * it off that list or puts it back as it leaves or enters the screen. autoRemoveTrailSprites trims
 * the list, while a trimmed stamp stays a child until its fade has ended.
 */
#include "game/PlayerTrail.h"

#include <algorithm>
#include <cstdlib>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture2D.h"
#include "game/TrailSprite.h"

namespace {
constexpr float TWO_TO_MINUS_31 = 4.6566128730773926e-10f;  // lrand48 gives 31 bits
}

PlayerTrail* PlayerTrail::createWithColor(const engine::Color3B& color) {
    auto* trail = new PlayerTrail();
    if (trail->initWithColor(color)) return static_cast<PlayerTrail*>(trail->autorelease());
    delete trail;
    return nullptr;
}

PlayerTrail* PlayerTrail::create(const std::string& textureFile) {
    return engine::createAutoreleased<PlayerTrail>(textureFile);
}

bool PlayerTrail::initWithColor(const engine::Color3B& color) {
    setColor(color);
    return init(GameConfiguration::get()->getCurrentPlayerTrailTexture());
}

bool PlayerTrail::init(const std::string& textureFile) {
    if (!engine::Node::init()) return false;
    _spriteScale = 1.f;
    _spriteOpacity = 255;
    engine::Texture2D* texture = loadTextureSafe(textureFile);
    // Retained before the old texture is released, so that setting the same texture again cannot
    // free it in between.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _pictureRect = engine::Rect();
    setPosition(0.f, 0.f);
    return true;
}

PlayerTrail::~PlayerTrail() {
    for (TrailSprite* stamp : _rendered) stamp->release();
    if (_texture) _texture->release();
}

void PlayerTrail::setPicture(engine::Texture2D* texture, const engine::Rect& rect) {
    if (!texture) return;
    texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _pictureRect = rect;
}

// With frames of 0.03 s the fourth one brings _timer to 0.12 s and drops the stamp.
void PlayerTrail::update(float dt, const engine::Vec2& position) {
    _timer += dt;
    if (_timer >= STAMP_INTERVAL) {
        expandTrail(position);
        _timer = 0.f;  // the excess is dropped: at most one stamp per frame
    }
}

void PlayerTrail::expandTrail(const engine::Vec2& position) {
    TrailSprite* stamp = _pictureRect.size.width > 0.f ? TrailSprite::createWithTexture(_texture, _pictureRect)
                                                       : TrailSprite::createWithTexture(_texture);
    if (!stamp) return;
    // Scales the random number to a share of a full turn: 2^30 becomes 0.5 and so 180 degrees.
    stamp->setRotation(static_cast<float>(lrand48()) * TWO_TO_MINUS_31 * 360.f);
    stamp->setColor(getColor());
    stamp->setScale(_spriteScale);
    stamp->setOpacity(_spriteOpacity);
    stamp->setPosition(position);
    addChild(stamp);
    // A new stamp must be listed here: it starts out as on screen and its draw reports only
    // changes.
    addToRendered(stamp);
}

void PlayerTrail::autoRemoveTrailSprites() {
    // The draw traversal changes the list; work on a copy that keeps its stamps alive.
    const std::vector<TrailSprite*> copy = _rendered;
    std::vector<engine::RefPtr<TrailSprite>> keepAlive(copy.begin(), copy.end());
    const size_t count = copy.size();
    if (count <= MAX_STAMPS_ON_SCREEN) return;
    std::vector<bool> chosen(count, false);
    for (size_t n = 0; n < count - MAX_STAMPS_ON_SCREEN; ++n) {
        size_t index;
        // Draws again when the stamp is already chosen. This ends because 64 of the stamps stay
        // unchosen.
        do {
            index = static_cast<size_t>(lrand48()) % count;
        } while (chosen[index]);
        chosen[index] = true;
        removeTrailSprite(copy, index);
    }
}

void PlayerTrail::addToRendered(TrailSprite* stamp) {
    stamp->retain();
    _rendered.push_back(stamp);
}

void PlayerTrail::removeFromRendered(TrailSprite* stamp) {
    auto it = std::find(_rendered.begin(), _rendered.end(), stamp);
    if (it == _rendered.end()) return;
    _rendered.erase(it);
    stamp->release();
}

void PlayerTrail::removeTrailSprite(const std::vector<TrailSprite*>& list, size_t index) {
    TrailSprite* stamp = list[index];
    // Marked first, so that a draw during the fade cannot list the stamp again when it comes back
    // into view.
    stamp->onRemoveScheduled();
    removeFromRendered(stamp);
    // The removal is the stamp's own action, so it cannot outlive the stamp: when removeAllSprites
    // takes the stamp away first, the pending removal goes with it.
    stamp->runAction(engine::Sequence::create(engine::FadeOut::create(STAMP_FADE_TIME), engine::RemoveSelf::create()));
}

void PlayerTrail::removeAllSprites() {
    // The list still holds its own references after this, so the pointers released below are
    // valid.
    removeAllChildrenWithCleanup(true);
    for (TrailSprite* stamp : _rendered) stamp->release();
    _rendered.clear();
}

void PlayerTrail::fadeOutAndRemove() {
    // The trail itself only waits; the fading is done by its stamps, over the same time.
    runAction(engine::Sequence::create(engine::DelayTime::create(STAMP_FADE_TIME), engine::RemoveSelf::create()));
    for (engine::Node* child : getChildren()) child->runAction(engine::FadeOut::create(STAMP_FADE_TIME));
}
