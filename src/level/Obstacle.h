#pragma once
// A closed outline the player must not touch: a static chain loop in the level run's physics world.
// Obstacles draw nothing themselves; the track surface shows them as holes.

#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Node.h"
#include "level/BodyKind.h"

class b2Body;
class b2World;

class Obstacle : public engine::Node {
public:
    // Null when the outline does not make a chain loop: fewer than three points left after cleaning.
    static Obstacle* create(b2World* world, const std::vector<engine::Vec2>& outline);

    using engine::Node::init;
    virtual bool init(b2World* world, const std::vector<engine::Vec2>& outline);

    // The outline without points that are too close for the physics engine's chain shapes: repeated
    // passes drop the earlier point of every pair of neighbours (the last and the first included)
    // closer than the engine's linear slop. No two neighbours of the result are closer than that.
    [[nodiscard]] static std::vector<engine::Vec2> createCleanPath(const std::vector<engine::Vec2>& outline);
    // Whether the physics engine accepts `points` as a chain loop.
    [[nodiscard]] static bool isValidChainLoop(const std::vector<engine::Vec2>& points);

    // A static body at the origin with one chain-loop fixture through `points` (a valid loop).
    void createBody(b2World* world, const std::vector<engine::Vec2>& points);

    std::vector<engine::Vec2> getCleanPath() const { return _cleanPath; }
    const std::vector<engine::Vec2>& cleanPath() const { return _cleanPath; }
    b2Body* getBody() const { return _body; }
    int32_t getBodyKindValue() const { return _bodyKind; }

    // Moves the node and its body (angle 0).
    using engine::Node::setPosition;
    void setPosition(const engine::Vec2& position) override;

protected:
    b2Body* _body = nullptr;  // owned by the physics world; outlives this node
    int32_t _bodyKind = BODY_KIND_WALL;
    std::vector<engine::Vec2> _cleanPath;
};
