#pragma once
// The track a figure leaves on the paper: every tenth of a second a stamp of the trail texture, turned
// by a random angle and tinted in the trail's colour. Stamps stay where they were dropped; whenever more
// than 64 are on screen, randomly chosen ones fade out, which bounds the drawing cost of a long run.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {
class Texture2D;
}
class TrailSprite;

class PlayerTrail : public engine::Node {
public:
    static constexpr size_t MAX_STAMPS_ON_SCREEN = 64;
    static constexpr float STAMP_INTERVAL = 0.1f;  // seconds
    static constexpr float STAMP_FADE_TIME = 4.f;  // seconds

    // A trail of the equipped trail texture in `color` (the game layer's).
    static PlayerTrail* createWithColor(const engine::Color3B& color);
    // A trail of the given texture (the menu background's).
    static PlayerTrail* create(const std::string& textureFile);

    virtual bool initWithColor(const engine::Color3B& color);
    virtual bool init(const std::string& textureFile);
    using engine::Node::init;
    ~PlayerTrail() override;

    // Stamps from now on show the part `rect` (texels) of `texture` (the trail's picture in a texture
    // shared with the player's other pictures, so that they draw in one call).
    void setPicture(engine::Texture2D* texture, const engine::Rect& rect);

    // One frame: drops a stamp at `position` once 0.1 s have gathered since the last one.
    void update(float dt, const engine::Vec2& position);
    using engine::Node::update;
    // Drops one stamp at `position` (trail coordinates, which are the level's: the trail sits at 0, 0).
    void expandTrail(const engine::Vec2& position);
    // Fades out random stamps until at most 64 count as on screen.
    void autoRemoveTrailSprites();

    // Opacity and scale of stamps dropped from now on.
    void setSpriteOpacity(uint8_t opacity) { _spriteOpacity = opacity; }
    void setSpriteScale(float scale) { _spriteScale = scale; }

    // The list of stamps counted as on screen, oldest first. Adding retains; removing a stamp that is
    // not listed changes nothing.
    void addToRendered(TrailSprite* stamp);
    void removeFromRendered(TrailSprite* stamp);
    const std::vector<TrailSprite*>& getRendered() const { return _rendered; }

    // Fades out list[index] over 4 s and then removes it from the trail; it stops counting at once.
    void removeTrailSprite(const std::vector<TrailSprite*>& list, size_t index);
    // Removes every stamp at once (the level is reloaded). Pending fade-outs go with their stamps.
    void removeAllSprites();
    // Fades the whole trail out over 4 s and removes it from its parent.
    void fadeOutAndRemove();

private:
    engine::Texture2D* _texture = nullptr;  // retained
    engine::Rect _pictureRect;              // texels of _texture; zero size: the whole texture
    float _timer = 0.f;                     // seconds since the last stamp
    uint8_t _spriteOpacity = 255;
    float _spriteScale = 1.f;
    std::vector<TrailSprite*> _rendered;  // each retained while listed
};
