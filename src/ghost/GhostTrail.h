#pragma once
// The short trail behind a ghost: a stamp every tenth of a second; the five newest stay, older ones
// fade out over 3 s and go.

#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {
class Sprite;
class Texture2D;
}  // namespace engine

class GhostTrail : public engine::Node {
public:
    static constexpr const char* TEXTURE = "Textures/Player/Trail/trail.png";
    static constexpr size_t KEPT_STAMPS = 5;
    static constexpr float STAMP_INTERVAL = 0.1f;  // seconds
    static constexpr float FADE_TIME = 3.f;        // seconds
    static constexpr uint8_t OPACITY = 150;

    // Always the ghost trail texture, whatever trail the player has equipped.
    static GhostTrail* createWithColor(const engine::Color3B& color);

    virtual bool initWithColor(const engine::Color3B& color);
    virtual bool init(const std::string& textureFile);
    using engine::Node::init;
    ~GhostTrail() override;

    // One frame with the ghost's position.
    void update(float dt, const engine::Vec2& position);
    using engine::Node::update;
    void expandTrail(const engine::Vec2& position);
    void removeSpriteOverLimit();

    // The stamps not yet fading, oldest first.
    const std::vector<engine::Sprite*>& getStamps() const { return _stamps; }

private:
    std::vector<engine::Sprite*> _stamps;   // children of the trail; not retained by the list
    engine::Texture2D* _texture = nullptr;  // retained
    float _timer = 0.f;                     // seconds since the last stamp
};
