/*
 * Shows a figure made of two stacked sprites and moves it along a direction set from outside. Only
 * the lower sprite carries the tint, so a colour change leaves the body as it is. The direction
 * drives both the step and the rotation in update, so the figure faces the way it moves.
 */
#include "menu/MenuBackgroundPlayer.h"

#include <cmath>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr float DEGREES_PER_RADIAN = 57.29578f;

void showTexture(engine::Sprite* sprite, const std::string& path) {
    engine::Texture2D* texture = loadTextureSafe(path);
    // The rect is set along with the texture, so that a skin of another size is shown whole.
    sprite->setTexture(texture);
    sprite->setTextureRect(engine::Rect(engine::Vec2::ZERO, texture->getContentSize()));
}

}  // namespace

MenuBackgroundPlayer* MenuBackgroundPlayer::create(const engine::Color3B& color) {
    return engine::createAutoreleased<MenuBackgroundPlayer>(color);
}

bool MenuBackgroundPlayer::init(const engine::Color3B& color) {
    if (!engine::Node::init()) return false;
    _speed = SPEED;
    _rotationSpeed = ROTATION_SPEED;
    auto skin = GameConfiguration::get()->getCurrentPlayerAndPlayerColorTexture();
    _bodySprite = engine::Sprite::createWithTexture(loadTextureSafe(skin["player"]));
    _colorSprite = engine::Sprite::createWithTexture(loadTextureSafe(skin["color"]));
    if (!_bodySprite || !_colorSprite) return false;
    _colorSprite->setColor(color);
    _bodySprite->setScale(SCALE);
    _colorSprite->setScale(SCALE);
    addChild(_bodySprite, 1);
    addChild(_colorSprite, 0);
    return true;
}

void MenuBackgroundPlayer::update(float dt) {
    // The direction must have length 1 for the speed to hold: at 400 units per second and dt =
    // 0.02 the step is 8 units. For the direction (0, 1) the rotation below becomes -90 degrees,
    // which is a quarter turn counter-clockwise.
    setPosition(getPosition() + _movementDirection * (_speed * dt));
    // Clockwise degrees: the signed angle from the direction to +x.
    setRotation(std::atan2(-_movementDirection.y, _movementDirection.x) * DEGREES_PER_RADIAN);
}

void MenuBackgroundPlayer::setColor(const engine::Color3B& color) {
    if (_colorSprite) _colorSprite->setColor(color);
}

const engine::Color3B& MenuBackgroundPlayer::getColor() const { return _colorSprite->getColor(); }

void MenuBackgroundPlayer::changeTexture(const std::string& playerTexture, const std::string& colorTexture) {
    showTexture(_bodySprite, playerTexture);
    showTexture(_colorSprite, colorTexture);
}
