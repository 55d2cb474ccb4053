/*
 * Gives a closed outline a static chain-loop body: init cleans the outline, keeps the result and
 * hands it to createBody, while setPosition later moves node and body together.
 */
#include "level/Obstacle.h"

#include <box2d/box2d.h>

#include "level/Outline.h"

Obstacle* Obstacle::create(b2World* world, const std::vector<engine::Vec2>& outline) {
    return engine::createAutoreleased<Obstacle>(world, outline);
}

bool Obstacle::init(b2World* world, const std::vector<engine::Vec2>& outline) {
    if (!Node::init()) return false;
    bool valid = false;
    _cleanPath = cleanOutline(outline, valid);
    // Must come before createBody: a rejected outline then leaves no body in the world, and
    // CreateLoop asserts on fewer than three vertices.
    if (!valid) return false;
    createBody(world, _cleanPath);
    return true;
}

std::vector<engine::Vec2> Obstacle::createCleanPath(const std::vector<engine::Vec2>& outline) {
    return cleanOutline(outline);
}

bool Obstacle::isValidChainLoop(const std::vector<engine::Vec2>& points) { return ::isValidChainLoop(points); }

void Obstacle::createBody(b2World* world, const std::vector<engine::Vec2>& points) {
    b2BodyDef definition;
    _body = world->CreateBody(&definition);
    _bodyKind = BODY_KIND_WALL;
    setBodyKind(_body, BODY_KIND_WALL);

    std::vector<b2Vec2> vertices;
    vertices.reserve(points.size());
    for (const engine::Vec2& p : points) vertices.emplace_back(p.x, p.y);
    b2ChainShape chain;
    chain.CreateLoop(vertices.data(), static_cast<int32>(vertices.size()));
    b2FixtureDef fixture;
    fixture.shape = &chain;
    fixture.density = 0.f;
    // The fixture clones the shape, so the local chain and vertices may go out of scope here.
    _body->CreateFixture(&fixture);
}

void Obstacle::setPosition(const engine::Vec2& position) {
    Node::setPosition(position);
    // Vertices are body-local: outline point (3, 4) with position (10, 0) collides at (13, 4).
    if (_body) _body->SetTransform(b2Vec2(position.x, position.y), 0.f);
}
