/*
 * Moves the steered character and keeps its Box2D body in step with it. init loads the pictures
 * and creates the sprites first, because the sensor's size and the flame's place come from the
 * character sprite. Each update turns the direction, adjusts the boost, moves the node, switches
 * the flame and finally copies the new place to the body. The node leads: the body's transform is
 * written from it and not read back here. _frozen halts update, and _wasBoosting lets the flame
 * react only to changes of the boost state.
 */
#include "game/Player.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "engine/actions/IntervalActions.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "level/BodyKind.h"
#include "level/Finish.h"
#include "level/LevelParser.h"

namespace {
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float RADIANS_TO_DEGREES = 57.29578f;
constexpr float FADE_OUT_TIME = 0.1f;  // seconds

// The pictures of the player's texture, in the order of their places.
std::vector<std::string> sheetPictures() {
    const GameConfiguration* configuration = GameConfiguration::get();
    const std::map<std::string, std::string> skin = configuration->getCurrentPlayerAndPlayerColorTexture();
    // The order is a contract with init, which reads places[0] to places[4] by position. at()
    // throws when the skin lacks one of the two keys.
    return {skin.at("player"), skin.at("color"), configuration->getCurrentPlayerTrailTexture(), Player::BOOST_PICTURE,
            Finish::TEXTURE};
}
}  // namespace

void Player::preloadPictures() {
    std::vector<engine::Rect> places;
    // The places are thrown away; the call is made for the cached texture. init passes the same
    // list as long as the equipped skin has not changed.
    engine::Director::getInstance()->getTextureCache()->addImagesSideBySide(sheetPictures(), places);
}

Player* Player::create(b2World* world, const LevelParser& levelParser, const engine::Color3B& color) {
    return engine::createAutoreleased<Player>(world, levelParser, color);
}

bool Player::init(b2World* world, const LevelParser& levelParser, const engine::Color3B& color) {
    if (!engine::Node::init()) return false;
    _startPosition = levelParser.getStartPosition();
    _startRotation = levelParser.getStartRotation();
    _frozen = false;
    // Needs the start position and rotation read just above.
    setToStart();

    const GameConfiguration* configuration = GameConfiguration::get();
    _baseSpeed = configuration->getBaseSpeed();
    _rotationSpeed = configuration->getRotationSpeed();
    _boostSpeed = configuration->getBoostSpeed();
    _boostAcceleration = configuration->getBoostAcceleration();
    _boostDeceleration = configuration->getBoostDeacceleration();
    _currentBoostSpeed = 0.f;

    // A stored skin whose files are gone shows the error texture rather than nothing.
    const std::map<std::string, std::string> skin = configuration->getCurrentPlayerAndPlayerColorTexture();
    std::vector<engine::Rect> places;
    _sheet = engine::Director::getInstance()->getTextureCache()->addImagesSideBySide(sheetPictures(), places);
    // All five places are needed, since each index is used below. Otherwise the two sprites load
    // their own textures, and the null _sheet makes createBoostParticle leave the flame's texture
    // alone.
    if (_sheet && places.size() == 5) {
        _characterSprite = engine::Sprite::createWithTexture(_sheet, places[0]);
        _colorSprite = engine::Sprite::createWithTexture(_sheet, places[1]);
        _trailRect = places[2];
        _boostRect = places[3];
        _finishRect = places[4];
    } else {
        _sheet = nullptr;
        _characterSprite = engine::Sprite::createWithTexture(loadTextureSafe(skin.at("player")));
        _colorSprite = engine::Sprite::createWithTexture(loadTextureSafe(skin.at("color")));
    }
    if (!_characterSprite || !_colorSprite) return false;

    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    // Half the width is added because the margin counts from the character's left side: a sprite
    // 100 wide at origin 0 has its centre at 50 + 150 = 200.
    _screenPosition = engine::Vec2(origin.x + _characterSprite->getContentSize().width * 0.5f + SCREEN_LEFT_MARGIN,
                                   visible.height * 0.5f + origin.y);

    addChild(_characterSprite, 1);
    addChild(_colorSprite, 0);

    // The body and the flame must exist before the last two calls, which place the one and tint
    // the other.
    createBody(world, _characterSprite);
    createBoostParticle();
    setColor(color);
    updateBodyTransform();
    return true;
}

void Player::createBody(b2World* world, const engine::Sprite* sprite) {
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    // Moved by hand and never by the solver: a sleeping body would stop reporting contacts.
    definition.allowSleep = false;
    _body = world->CreateBody(&definition);
    setBodyKind(_body, BODY_KIND_PLAYER);

    _sensorRadius = sprite->getContentSize().height * 0.5f * SENSOR_SCALE;
    b2CircleShape circle;
    circle.m_radius = _sensorRadius;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.density = 10.f;
    fixture.friction = 0.2f;
    fixture.restitution = 0.f;
    // A sensor reports contacts but gets no collision response, so walls never push the player.
    fixture.isSensor = true;
    fixture.filter.categoryBits = 1;
    fixture.filter.maskBits = 0xFFFF;
    // Group 0 leaves filtering to the category and mask bits; this mask accepts every category.
    fixture.filter.groupIndex = 0;
    _body->CreateFixture(&fixture);
}

void Player::createBoostParticle() {
    _boostParticles = engine::ParticleSystem::create(BOOST_PARTICLES);
    // The flame is optional: without it the player still works, and later uses check for null.
    if (!_boostParticles) return;
    _boostParticles->setPosition(0.f, _characterSprite->getContentSize().height * 0.5f);
    if (_sheet) {
        _boostParticles->setTexture(_sheet);
        _boostParticles->setTextureRect(_boostRect);
    }
    _boostParticles->stopSystem();  // it burns only while boosting
    // As a child of the character sprite the flame moves and turns with it, drawn behind it.
    _characterSprite->addChild(_boostParticles, -1);
}

// The start rotation counts counter-clockwise and the node's clockwise, hence the minus: a start
// of 90 gives a node rotation of -90 and the direction (0, 1). The body is not moved here; it
// follows at the next updateBodyTransform.
void Player::setToStart() {
    setPosition(_startPosition);
    setRotation(-_startRotation);
    _movementDirection = engine::Vec2(1.f, 0.f).rotateByAngle(engine::Vec2::ZERO, _startRotation * DEGREES_TO_RADIANS);
    // A restart starts from rest: a crash at full boost gives the next attempt no flying start.
    _currentBoostSpeed = 0.f;
}

void Player::update(float dt, bool boosting, float steer) {
    if (_frozen) return;

    // Only the sign counts, so 0.1 turns as fast as 1. At 3 radians per second and a dt of 0.02
    // the direction turns by 0.06 radians.
    if (steer != 0.f) {
        const float sign = steer > 0.f ? 1.f : -1.f;
        _movementDirection = _movementDirection.rotateByAngle(engine::Vec2::ZERO, _rotationSpeed * sign * dt);
    }
    const float heading = _movementDirection.getAngle(engine::Vec2(1.f, 0.f));

    // The rates are fractions of the full boost, and the result stays between 0 and _boostSpeed.
    // With a boost speed of 200, an acceleration of 2 and a dt of 0.02, each frame adds 8, so full
    // boost takes 25 frames or half a second.
    if (boosting) {
        _currentBoostSpeed = std::min(_boostSpeed, _currentBoostSpeed + _boostSpeed * _boostAcceleration * dt);
    } else {
        _currentBoostSpeed = std::max(0.f, _currentBoostSpeed - _boostSpeed * _boostDeceleration * dt);
    }
    const float speed = _baseSpeed + _currentBoostSpeed;
    setPosition(getPosition() + _movementDirection * speed * dt);
    setRotation(heading * RADIANS_TO_DEGREES);

    if (_boostParticles) {
        // Acts only when the state changes; resetting on every boosted frame would keep starting
        // the flame afresh.
        if (boosting && !_wasBoosting) {
            _boostParticles->resetSystem();
        } else if (!boosting && _wasBoosting) {
            _boostParticles->stopSystem();
        }
    }
    _wasBoosting = boosting;

    updateBodyTransform();
}

void Player::updateBodyTransform() {
    if (!_body) return;
    // Box2D wants radians counter-clockwise, the node holds degrees clockwise: -90 becomes about
    // +1.57.
    _body->SetTransform(b2Vec2(getPositionX(), getPositionY()), -getRotation() * DEGREES_TO_RADIANS);
}

void Player::setFrozen(bool frozen) {
    // Direction and boost speed are kept while frozen, so after a thaw the player goes on as
    // before unless setToStart was called.
    _frozen = frozen;
    if (frozen) {
        if (_boostParticles) _boostParticles->stopSystem();
        // The flame was put out: the next boost after the thaw lights it again.
        _wasBoosting = false;
    }
}

void Player::fadeIn() {
    for (engine::Sprite* sprite : {_characterSprite, _colorSprite}) {
        // A fade-out still running would go on lowering the opacity set next.
        sprite->stopAllActions();
        sprite->setOpacity(255);
    }
}

void Player::fadeOut() {
    for (engine::Sprite* sprite : {_characterSprite, _colorSprite}) {
        // Each sprite gets an action of its own, as a running action belongs to one target.
        sprite->runAction(engine::FadeOut::create(FADE_OUT_TIME));
    }
}

void Player::setColor(const engine::Color3B& color) {
    engine::Node::setColor(color);
    if (_colorSprite) _colorSprite->setColor(color);
    if (_boostParticles) {
        // Each channel is inverted and scaled to 0 ... 1: (214, 45, 45) gives about (0.16, 0.82,
        // 0.82).
        const engine::Color4F complement(1.f - color.r / 255.f, 1.f - color.g / 255.f, 1.f - color.b / 255.f, 1.f);
        _boostParticles->setStartColor(complement);
        _boostParticles->setEndColor(complement);
    }
}

void Player::onPause() {
    // Paused rather than stopped, and _wasBoosting stays as it is, so a flame that was burning
    // continues after onResume without a new start.
    if (_boostParticles) _boostParticles->pause();
}

void Player::onResume() {
    if (_boostParticles) _boostParticles->resume();
}
