#pragma once
// The steered character: the skin's art over its tintable colour layer, a circular physics sensor that
// walls and the finish detect, and a boost flame. It moves forward by itself along its movement
// direction; the game layer calls update once per frame with the boost state and a steering value.
// The body never takes part in the physics solution: it is put where the node is after every move and
// only reports contacts.

#include "engine/base/Math.h"
#include "engine/scene/Node.h"
#include "level/BodySizes.h"

class b2Body;
class b2World;
class LevelParser;

namespace engine {
class ParticleSystem;
class Sprite;
class Texture2D;
}  // namespace engine

class Player : public engine::Node {
public:
    static constexpr const char* BOOST_PARTICLES = "Textures/Player/Boosts/boostparticle.plist";
    static constexpr const char* BOOST_PICTURE = "Textures/Player/Boosts/boostparticle.png";
    // Radius of the sensor relative to half the character's height.
    static constexpr float SENSOR_SCALE = PLAYER_SENSOR_SCALE;
    // Where the character sits on screen: this far right of the left edge (measured from its left side).
    static constexpr float SCREEN_LEFT_MARGIN = 150.f;

    static Player* create(b2World* world, const LevelParser& levelParser, const engine::Color3B& color);
    // Makes the texture of the equipped skin's pictures (getSheet) ahead of the first level (the splash
    // does it, while nothing else happens), so that building a level does not decode them.
    static void preloadPictures();

    using engine::Node::init;
    virtual bool init(b2World* world, const LevelParser& levelParser, const engine::Color3B& color);

    // One frame: turns at the constant rate in the direction of `steer`'s sign (positive:
    // counter-clockwise), speeds up or slows down the boost, moves, and puts the body on the node.
    // Nothing happens while frozen.
    void update(float dt, bool boosting, float steer);
    using engine::Node::update;

    // Back to the start position and direction, from rest (no boost speed left).
    void setToStart();

    // Unit vector of travel, world coordinates.
    const engine::Vec2& getMovementDirection() const { return _movementDirection; }
    void setMovementDirection(const engine::Vec2& direction) { _movementDirection = direction; }
    // Where the game camera keeps the character on screen (design units).
    const engine::Vec2& getScreenPosition() const { return _screenPosition; }
    float getRotationSpeed() const { return _rotationSpeed; }
    float getBaseSpeed() const { return _baseSpeed; }
    float getBoostSpeed() const { return _boostSpeed; }
    float getCurrentBoostSpeed() const { return _currentBoostSpeed; }
    // Base speed plus the current boost, world units per second.
    float getSpeed() const { return _baseSpeed + _currentBoostSpeed; }
    float getSensorRadius() const { return _sensorRadius; }
    const engine::Vec2& getStartPosition() const { return _startPosition; }
    // Degrees, counter-clockwise.
    float getStartRotation() const { return _startRotation; }

    // A frozen player ignores update; freezing also stops the boost flame.
    void setFrozen(bool frozen);
    bool isFrozen() const { return _frozen; }

    // Both sprites at full opacity at once / fading out over 0.1 s.
    void fadeIn();
    void fadeOut();

    // Tints the colour layer (getColor returns it); the boost flame takes the complementary colour.
    void setColor(const engine::Color3B& color) override;

    // The game is paused / resumed: the flame stops and goes on with it.
    void onPause();
    void onResume();

    // Puts the body where the node is, turned like it.
    void updateBodyTransform();

    b2Body* getBody() const { return _body; }
    engine::Sprite* getCharacterSprite() const { return _characterSprite; }
    engine::Sprite* getColorSprite() const { return _colorSprite; }
    // Null when the particle file could not be read.
    engine::ParticleSystem* getBoostParticles() const { return _boostParticles; }
    // The texture holding the character, its colour layer, the equipped trail stamp, the boost
    // particle and the finish picture side by side (so that they draw in one call: the finish, the
    // trail and the player are drawn one after the other), and the trail's and the finish's places in
    // it (texels); null when one of the pictures could not be read (each then has a texture of its own).
    engine::Texture2D* getSheet() const { return _sheet; }
    const engine::Rect& getTrailRect() const { return _trailRect; }
    const engine::Rect& getFinishRect() const { return _finishRect; }

private:
    void createBody(b2World* world, const engine::Sprite* sprite);
    void createBoostParticle();

    engine::Sprite* _characterSprite = nullptr;  // child, z 1
    engine::Sprite* _colorSprite = nullptr;      // child, z 0
    float _baseSpeed = 0.f;                      // world units per second
    float _rotationSpeed = 0.f;                  // radians per second
    float _boostSpeed = 0.f;                     // extra speed at full boost
    float _boostAcceleration = 0.f;              // fraction of the boost speed gained per second
    float _boostDeceleration = 0.f;              // fraction of the boost speed lost per second
    float _currentBoostSpeed = 0.f;              // 0 ... boost speed
    engine::Vec2 _movementDirection{1.f, 0.f};
    engine::Vec2 _screenPosition;
    b2Body* _body = nullptr;  // owned by the level run's physics world; its user data says BODY_KIND_PLAYER
    float _sensorRadius = 0.f;
    bool _frozen = false;
    bool _wasBoosting = false;
    engine::ParticleSystem* _boostParticles = nullptr;  // child of the character sprite
    engine::Texture2D* _sheet = nullptr;                // held by the texture cache and the sprites
    engine::Rect _trailRect;
    engine::Rect _boostRect;
    engine::Rect _finishRect;
    engine::Vec2 _startPosition;
    float _startRotation = 0.f;  // degrees, counter-clockwise
};
