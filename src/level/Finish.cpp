/*
 * Makes the finish in two independent parts: init creates the physics body at once, while the
 * picture comes later from setPicture or, failing that, from onEnter. The stored centre ties them
 * together, placing a late picture where the body already is.
 */
#include "level/Finish.h"

#include <box2d/box2d.h>

#include "app/AssetLoading.h"
#include "engine/actions/IntervalActions.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"

Finish* Finish::create(b2World* world, const engine::Vec2& position) {
    return engine::createAutoreleased<Finish>(world, position);
}

void Finish::preloadTexture() { loadTextureSafe(TEXTURE); }

Finish::~Finish() {
    // The endless rotation keeps the picture alive in the action manager; a finish that never entered
    // a scene (the one of an earlier game element) would leave it there for good.
    if (_sprite) _sprite->stopAllActions();
}

bool Finish::init(b2World* world, const engine::Vec2& position) {
    if (!Node::init()) return false;
    _center = position;
    createBody(world, position);
    return true;
}

void Finish::setPicture(engine::Texture2D* texture, const engine::Rect& rect) {
    if (!texture) return;
    // A second call changes the existing sprite, so its position, corner cut and running rotation
    // carry on.
    if (_sprite) {
        _sprite->setTexture(texture);
        _sprite->setTextureRect(rect);
        return;
    }
    _sprite = engine::Sprite::createWithTexture(texture, rect);
    if (!_sprite) return;
    _sprite->setCornerCut(CORNER_CUT);
    _sprite->setPosition(_center);
    addChild(_sprite);
    _sprite->runAction(engine::RepeatForever::create(engine::RotateBy::create(SECONDS_PER_TURN, 360.f)));
}

void Finish::onEnter() {
    // A failed load leaves the sprite null, so the next entry tries again.
    if (!_sprite) {
        engine::Texture2D* texture = loadTextureSafe(TEXTURE);
        if (texture) setPicture(texture, engine::Rect(engine::Vec2::ZERO, texture->getContentSize()));
    }
    Node::onEnter();
}

void Finish::createBody(b2World* world, const engine::Vec2& position) {
    // A default definition gives a static body at the origin.
    b2BodyDef definition;
    _body = world->CreateBody(&definition);
    _bodyKind = BODY_KIND_FINISH;
    setBodyKind(_body, BODY_KIND_FINISH);
    b2CircleShape circle;
    circle.m_radius = RADIUS;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.density = 0.f;
    _body->CreateFixture(&fixture);
    // Moves body and circle together; Box2D requires that the world is not in the middle of a
    // step.
    _body->SetTransform(b2Vec2(position.x, position.y), 0.f);
}
