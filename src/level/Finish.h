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
class Texture2D;
}  // namespace engine

class Finish : public engine::Node {
public:
    static constexpr const char* TEXTURE = "Textures/Finish/colorfinish.png";
    static constexpr float RADIUS = FINISH_RADIUS;  // world units
    static constexpr float SECONDS_PER_TURN = 2.f;
    // The picture is a disc filling its square on a transparent ground: cut to an octagon by this
    // fraction of a side at each corner (Sprite::setCornerCut), it loses no texel with any alpha, even
    // filtered, and draws 15 % fewer pixels.
    static constexpr float CORNER_CUT = 0.27f;

    static Finish* create(b2World* world, const engine::Vec2& position);
    // Decodes the finish picture into the texture cache, for a finish that is shown without a picture
    // given by setPicture (the game gives it the one in the player's texture).
    static void preloadTexture();
    ~Finish() override;

    using engine::Node::init;
    virtual bool init(b2World* world, const engine::Vec2& position);
    // A static body at `position` with one circle fixture of RADIUS.
    void createBody(b2World* world, const engine::Vec2& position);

    // The picture: the part `rect` (texels) of `texture`, turning endlessly. Without one, the finish
    // shows its own file (TEXTURE) once it enters a scene; reading a level makes no texture.
    void setPicture(engine::Texture2D* texture, const engine::Rect& rect);
    void onEnter() override;

    // The centre of the finish in the level node's coordinates (the finish picture's position).
    engine::Vec2 getCenterOfCircle() const { return _center; }
    b2Body* getBody() const { return _body; }
    // Null until the finish has a picture.
    engine::Sprite* getSprite() const { return _sprite; }
    int32_t getBodyKindValue() const { return _bodyKind; }

private:
    b2Body* _body = nullptr;            // owned by the physics world; outlives this node
    engine::Sprite* _sprite = nullptr;  // a child, made with the picture
    engine::Vec2 _center;
    int32_t _bodyKind = BODY_KIND_FINISH;
};
