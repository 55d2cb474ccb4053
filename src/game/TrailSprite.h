#pragma once
// One stamp of a player trail: a sprite that tells its trail when it enters or leaves the screen, so
// that the trail can keep the number of stamps on screen bounded.

#include "engine/scene/Sprite.h"

class TrailSprite : public engine::Sprite {
public:
    static TrailSprite* createWithTexture(engine::Texture2D* texture);
    // A stamp of the part `rect` (texels) of the texture.
    static TrailSprite* createWithTexture(engine::Texture2D* texture, const engine::Rect& rect);

    bool initWithTexture(engine::Texture2D* texture) override;
    using engine::Sprite::initWithTexture;

    // The stamp is fading out to be removed: it never counts as on screen again.
    void onRemoveScheduled() { _removeScheduled = true; }
    bool isRemoveScheduled() const { return _removeScheduled; }
    // The answer of the last visibility test (true until the first one).
    bool isOnScreen() const { return _onScreen; }

    // Tests the visibility when the transform changed, reports a change to the parent trail, and
    // draws the stamp only while it is on screen.
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

private:
    bool _removeScheduled = false;
    bool _onScreen = true;
};
