/*
 * Creates stamps and has each one keep its trail's list of visible stamps up to date. draw repeats
 * the visibility test only for a changed transform, and calls the parent trail only when the
 * answer differs from the last one. That list therefore changes in the middle of a draw traversal.
 */
#include "game/TrailSprite.h"

#include "engine/render/Renderer.h"
#include "game/PlayerTrail.h"

TrailSprite* TrailSprite::createWithTexture(engine::Texture2D* texture) {
    auto* stamp = new TrailSprite();
    if (stamp->initWithTexture(texture)) return static_cast<TrailSprite*>(stamp->autorelease());
    delete stamp;
    return nullptr;
}

TrailSprite* TrailSprite::createWithTexture(engine::Texture2D* texture, const engine::Rect& rect) {
    auto* stamp = new TrailSprite();
    if (stamp->initWithTexture(texture, rect)) {
        // The overload with a rect is the inherited one, so culling is switched off here as well.
        stamp->setCullingEnabled(false);
        return static_cast<TrailSprite*>(stamp->autorelease());
    }
    delete stamp;
    return nullptr;
}

bool TrailSprite::initWithTexture(engine::Texture2D* texture) {
    if (!engine::Sprite::initWithTexture(texture)) return false;
    // The stamp does its own visibility test, only when its transform changed.
    setCullingEnabled(false);
    return true;
}

void TrailSprite::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    if (flags & FLAGS_TRANSFORM_DIRTY) {
        const bool onScreen = renderer->checkVisibility(transform, getContentSize());
        if (onScreen != _onScreen) {
            _onScreen = onScreen;
            if (auto* trail = dynamic_cast<PlayerTrail*>(getParent())) {
                // A stamp due for removal is no longer listed, so this call does nothing for it,
                // yet it is still drawn and its fade stays visible.
                if (!onScreen || _removeScheduled) {
                    trail->removeFromRendered(this);
                } else {
                    trail->addToRendered(this);
                }
            }
        }
    }
    if (_onScreen) engine::Sprite::draw(renderer, transform, flags);
}
