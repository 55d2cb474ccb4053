#pragma once
// The figure that wanders behind the menus: the equipped skin (body over a tinted colour layer) at 0.6
// of its size, moving at a constant speed along its direction and turned so that its +x axis points
// along it. It never moves by itself: MenuBackgroundAnimation calls update once per frame.

#include <string>

#include "engine/scene/Node.h"

namespace engine {
class Sprite;
}

class MenuBackgroundPlayer : public engine::Node {
public:
    static constexpr float SPEED = 400.f;          // design units per second
    static constexpr float ROTATION_SPEED = 2.8f;  // radians per second, while turning
    static constexpr float SCALE = 0.6f;

    static MenuBackgroundPlayer* create(const engine::Color3B& color);
    using engine::Node::init;
    virtual bool init(const engine::Color3B& color);

    // Moves by direction * speed * dt and turns the figure along its direction.
    void update(float dt) override;

    // A unit vector.
    void setMovementDirection(const engine::Vec2& direction) { _movementDirection = direction; }
    const engine::Vec2& getMovementDirection() const { return _movementDirection; }
    float getRotationSpeed() const { return _rotationSpeed; }

    // The colour layer's tint.
    void setColor(const engine::Color3B& color) override;
    const engine::Color3B& getColor() const;

    // Both layers from these asset paths (the error texture for one that cannot be loaded).
    void changeTexture(const std::string& playerTexture, const std::string& colorTexture);

    engine::Sprite* getBodySprite() const { return _bodySprite; }
    engine::Sprite* getColorSprite() const { return _colorSprite; }

private:
    engine::Sprite* _bodySprite = nullptr;   // child, z 1
    engine::Sprite* _colorSprite = nullptr;  // child, z 0
    float _speed = SPEED;
    float _rotationSpeed = ROTATION_SPEED;
    engine::Vec2 _movementDirection{1.f, 0.f};
};
