#pragma once
// The finish: a rotating finish picture with a circular static body; touching the circle ends the run.

#include <cstdint>

#include "engine/base/Math.h"
#include "engine/scene/Node.h"
#include "level/BodyKind.h"
#include "level/BodySizes.h"

class b2Body;
class b2World;

namespace engine {
class Sprite;
}

class Finish : public engine::Node {
public:
    static constexpr const char* TEXTURE = "Textures/Finish/colorfinish.png";
    static constexpr float RADIUS = FINISH_RADIUS;  // world units
    static constexpr float SECONDS_PER_TURN = 2.f;

    static Finish* create(b2World* world, const engine::Vec2& position);
    // Decodes the finish picture into the texture cache ahead of the first level (the splash does it,
    // while nothing else happens), so that reading a level does not.
    static void preloadTexture();
    ~Finish() override;

    using engine::Node::init;
    virtual bool init(b2World* world, const engine::Vec2& position);
    // A static body at `position` with one circle fixture of RADIUS.
    void createBody(b2World* world, const engine::Vec2& position);

    // The centre of the finish in the level node's coordinates (the finish picture's position).
    engine::Vec2 getCenterOfCircle() const;
    b2Body* getBody() const { return _body; }
    engine::Sprite* getSprite() const { return _sprite; }
    int32_t getBodyKindValue() const { return _bodyKind; }

private:
    b2Body* _body = nullptr;            // owned by the physics world; outlives this node
    engine::Sprite* _sprite = nullptr;  // a child
    int32_t _bodyKind = BODY_KIND_FINISH;
};
