/*
 * Moves a figure across the menu background and draws its trail, frame by frame from update. A
 * figure that has left the screen is placed outside a random edge, aimed inwards and given a new
 * trail; between re-entries, randomly timed phases decide whether it turns. Two one-shot timers
 * only set flags, which update reads and clears, so the changes themselves happen inside update.
 * The colour either comes from the re-entries, which now and then pass it on to the menu, or is
 * set from outside.
 */
#include "menu/MenuBackgroundAnimation.h"

#include <cmath>
#include <cstdlib>

#include "app/GameConfiguration.h"
#include "app/Utilities.h"
#include "engine/scene/Director.h"
#include "game/PlayerTrail.h"
#include "menu/MenuBackgroundPlayer.h"

namespace {

constexpr float RADIANS_PER_DEGREE = 0.017453292f;
constexpr float TWO_TO_MINUS_31 = 4.6566128730773926e-10f;  // lrand48 gives 31 bits
constexpr float LONGEST_TURN = 0.5f;                        // seconds
constexpr float FIRST_STRAIGHT_STRETCH = 1.4f;              // the phase after a re-entry lasts longer

// lrand48() modulo `n` for a screen length; 0 when the length is below one unit.
float randomBelow(float n) {
    // Drops the fraction, so a length of 800.7 gives whole numbers from 0 to 799. The check below
    // also keeps the modulo from dividing by zero.
    const long whole = static_cast<long>(n);
    return whole > 0 ? static_cast<float>(lrand48() % whole) : 0.f;
}

}  // namespace

MenuBackgroundAnimation* MenuBackgroundAnimation::create(MenuColorOwner* menu) {
    return engine::createAutoreleased<MenuBackgroundAnimation>(menu);
}

bool MenuBackgroundAnimation::init(MenuColorOwner* menu) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _screenSize = engine::Director::getInstance()->getVisibleSize();
    scheduleUpdate();
    // The generator is seeded once per process (the clock, or --seed): seeding it again here would
    // make seeded runs depend on the wall clock.
    _colorChangeable = true;
    _color = randomColor();
    _trailTexture = GameConfiguration::get()->getCurrentPlayerTrailTexture();
    // Starts above the threshold of 8 in resetPlayerPosition, so the call further down already
    // hands its colour to the menu.
    _colorChanges = FIRST_COLOR_CHANGES;
    startTrail(_color);
    _resetAllowed = false;
    _turnChangeDue = true;
    _player = MenuBackgroundPlayer::create(_color);
    if (!_player) return false;
    const float angle = static_cast<float>(lrand48() % 360) * RADIANS_PER_DEGREE;
    _player->setMovementDirection(engine::Vec2::forAngle(angle));
    // Needs _player to exist. It can call the menu's changeColor while this layer is still being
    // created, so the menu cannot yet rely on holding a pointer to it.
    resetPlayerPosition();
    addChild(_player, 1);
    return true;
}

// Adds the trail to the list and the scene and makes it the current one. Appending keeps the list
// oldest first, which the trimming in update depends on.
void MenuBackgroundAnimation::startTrail(const engine::Color3B& color) {
    PlayerTrail* trail = PlayerTrail::create(_trailTexture);
    trail->setColor(color);
    trail->setSpriteScale(TRAIL_SCALE);
    _trails.push_back(trail);
    _currentTrail = trail;
    addChild(trail, 0);
}

// Leaves no current trail, so both callers start a new one straight afterwards. Trails that fade
// are no longer listed and do not count towards MAX_TRAILS.
void MenuBackgroundAnimation::fadeOutAllTrails() {
    for (PlayerTrail* trail : _trails) trail->fadeOutAndRemove();
    _trails.clear();
    _currentTrail = nullptr;
}

// Does not notify the menu, so the menu can call this from its own changeColor without a loop.
void MenuBackgroundAnimation::setColor(const engine::Color3B& color) {
    _color = color;
    _player->setColor(color);
    fadeOutAllTrails();
    startTrail(_color);
}

void MenuBackgroundAnimation::changePlayerTexture(const std::string& playerTexture, const std::string& colorTexture) {
    _player->changeTexture(playerTexture, colorTexture);
}

void MenuBackgroundAnimation::changePlayerTrailTexture(const std::string& path) {
    // Copied by value before the fade, which clears _currentTrail.
    const engine::Color3B kept = _currentTrail ? _currentTrail->getColor() : _color;
    _trailTexture = path;
    fadeOutAllTrails();
    startTrail(kept);
}

void MenuBackgroundAnimation::changePlayerParticleTexture(const std::string&) {}

// Picks an edge, a start point beyond it and a heading, then the colour and a new trail. For the
// left edge x lies between -200 and -101; for the right edge between w + 100 and w + 199.
void MenuBackgroundAnimation::resetPlayerPosition() {
    const float w = _screenSize.width;
    const float h = _screenSize.height;
    _entrySide = static_cast<int>(lrand48() % 4);
    engine::Vec2 start;
    switch (_entrySide) {
        case 0:  // left
            start.x = static_cast<float>(lrand48() % 100) - 200.f;
            start.y = randomBelow(h);
            break;
        case 1:  // right
            start.x = static_cast<float>(lrand48() % 100) + 100.f + w;
            start.y = randomBelow(h);
            break;
        case 2:  // bottom
            start.x = randomBelow(w);
            start.y = static_cast<float>(lrand48() % 100) - 200.f;
            break;
        default:  // top
            start.x = randomBelow(w);
            start.y = static_cast<float>(lrand48() % 100) + 100.f + h;
            break;
    }
    _player->setPosition(start);
    // The target is the centre shifted by the difference of two random numbers, which favours the
    // middle. With w = 1000 each is 0 to 499, so the target x runs from 1 to 999; its height is
    // always h / 2.
    const float halfWidth = std::floor(w / 2.f);
    const float towardsX = randomBelow(halfWidth);
    const float awayX = randomBelow(halfWidth);
    const engine::Vec2 target(w / 2.f + towardsX - awayX, h / 2.f);
    _player->setMovementDirection(engine::Vec2::forAngle(std::atan2(target.y - start.y, target.x - start.x)));

    if (_colorChangeable) {
        _color = randomColor();
        _player->setColor(_color);
        // After a notification the counter is 0; eight re-entries raise it to 8 and the ninth
        // notifies again. While recolouring is off, the counter stands still and the old colour is
        // kept.
        if (_colorChanges < 8) {
            ++_colorChanges;
        } else {
            _colorChanges = 0;
            if (_menu) _menu->changeColor(_color);
        }
    }
    startTrail(_color);
    // The figure starts off screen, so without this delay the next update would take it for an
    // exit and place it again. From 200 units out, flying straight in at 400 units per second
    // takes 0.5 s.
    scheduleOnce([this](float dt) { freePlayerPositionReset(dt); }, RESET_DELAY, "freePlayerPositionReset");
}

void MenuBackgroundAnimation::freePlayerPositionReset(float) { _resetAllowed = true; }

void MenuBackgroundAnimation::freePlayerRotation(float) { _turnChangeDue = true; }

void MenuBackgroundAnimation::update(float dt) {
    _player->update(dt);

    const engine::Vec2 at = _player->getPosition();
    if (_resetAllowed && (at.x > _screenSize.width || at.x < 0.f || at.y > _screenSize.height || at.y < 0.f)) {
        _resetAllowed = false;
        resetPlayerPosition();
        // Flies straight until the running phase ends; _justReentered then makes the next phase
        // straight as well.
        _turnDirection = 0.f;
        _justReentered = true;
    }

    if (_turnChangeDue) {
        _turnChangeDue = false;
        const long phase = lrand48() % 3;
        _turnDirection = phase == 0 ? -1.f : phase == 1 ? 0.f : 1.f;
        // Scales the random number to a share of LONGEST_TURN. A draw of 2^30 gives 0.25 s for a
        // turn, 0.125 s for a straight phase and 0.175 s for the straight phase after a re-entry
        // (0.25 * 1.4 * 0.5).
        float duration = static_cast<float>(lrand48()) * TWO_TO_MINUS_31 * LONGEST_TURN;
        if (_justReentered) {
            _turnDirection = 0.f;
            _justReentered = false;
            duration *= FIRST_STRAIGHT_STRETCH;
        }
        if (_turnDirection == 0.f) duration *= 0.5f;
        scheduleOnce([this](float elapsed) { freePlayerRotation(elapsed); }, duration, "freePlayerRotation");
    } else {
        const engine::Vec2 direction = _player->getMovementDirection();
        const float turn = _turnDirection * _player->getRotationSpeed() * dt;
        _player->setMovementDirection(direction.rotateByAngle(engine::Vec2::ZERO, turn));
    }

    // Removes at most one trail per frame, when 21 or more are listed. The current trail is the
    // last entry, so it is never the one removed here.
    if (_trails.size() > MAX_TRAILS) {
        _trails.front()->fadeOutAndRemove();
        _trails.erase(_trails.begin());
    }

    // Reads the position again, because a re-entry above may have moved the figure since `at` was
    // taken.
    if (_currentTrail) _currentTrail->update(dt, _player->getPosition());
}
