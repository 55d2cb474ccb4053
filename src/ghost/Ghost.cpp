/*
 * Replays a recording by adding a small movement to the node in each frame, not by placing it on
 * the recorded path. init reads the samples, builds the sprites, calls reset and then runs update
 * repeatedly to catch up with the start time. Each update advances the clock, lets
 * setLatestPosition choose the segment and move, and then has displayBoost read the sample just
 * chosen, so that order matters. Once the samples are used up the replay switches itself off and
 * actions carry the ghost into the finish.
 */
#include "ghost/Ghost.h"

#include <cmath>

#include "app/AssetLoading.h"
#include "app/Utilities.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "ghost/GhostDocument.h"

namespace {
constexpr const char* BODY_TEXTURE = "Textures/Player/player.png";
constexpr const char* COLOR_TEXTURE = "Textures/Player/playercolor.png";
constexpr const char* BOOST_PARTICLES = "Textures/Player/Boosts/boostparticle.plist";
}  // namespace

Ghost* Ghost::create(const std::string& ghostDocument, float startTime, const engine::Vec2& finishCentre) {
    auto* ghost = new Ghost();
    if (ghost->init(ghostDocument, startTime, finishCentre)) return static_cast<Ghost*>(ghost->autorelease());
    delete ghost;
    return nullptr;
}

bool Ghost::init(const std::string& ghostDocument, float startTime, const engine::Vec2& finishCentre) {
    if (!engine::Node::init()) return false;
    // A document without samples could not even be placed: no ghost at all.
    std::string reason;
    auto samples = readGhostDocument(ghostDocument, &reason);
    if (!samples) {
        engine::log("Ghost document rejected: %s", reason.c_str());
        return false;
    }
    _samples = std::move(*samples);
    _finishCentre = finishCentre;

    _bodySprite = engine::Sprite::createWithTexture(loadTextureSafe(BODY_TEXTURE));
    _colorSprite = engine::Sprite::createWithTexture(loadTextureSafe(COLOR_TEXTURE));
    if (!_bodySprite || !_colorSprite) return false;
    _colorSprite->setColor(randomColor());  // the game layer gives the real colour right after
    addChild(_bodySprite, 1);
    addChild(_colorSprite, 0);
    _boosting = false;

    _boostParticles = engine::ParticleSystem::create(BOOST_PARTICLES);
    if (_boostParticles) {
        _boostParticles->setPosition(0.f, _bodySprite->getContentSize().height * 0.5f);
        _bodySprite->addChild(_boostParticles, -1);
    }

    reset();
    float remaining = startTime;
    // Small steps are needed because setLatestPosition moves on by at most one sample per call; a
    // single large step would leave the ghost far behind. A start time of 0.025 takes two steps of
    // 0.01 and leaves about 0.005 for the call after the loop.
    while (remaining > FAST_FORWARD_STEP && _activated) {
        update(FAST_FORWARD_STEP);
        const float next = remaining - FAST_FORWARD_STEP;
        if (next == remaining) break;  // far beyond any recording: the step no longer counts
        remaining = next;
    }
    update(remaining);
    if (_boostParticles) _boostParticles->stopSystem();
    return true;
}

void Ghost::update(float dt) {
    // Written as !(dt > 0) so that NaN is turned away too.
    if (!_activated || !(dt > 0.f) || !std::isfinite(dt)) return;
    _elapsed += dt;
    setLatestPosition(dt);
    displayBoost();
}

void Ghost::reset() {
    _elapsed = 0.f;
    _index = 0;
    _activated = true;
    // With a segment time of zero the steps are zero, so the ghost waits at the first sample until
    // that sample's time has passed.
    _segmentTime = _segmentX = _segmentY = _segmentRotation = 0.f;
    _bodySprite->setOpacity(OPACITY);
    _colorSprite->setOpacity(OPACITY);
    setScale(1.f);
    // A finish glide still running would go on moving and shrinking the ghost.
    stopAllActions();
    _bodySprite->stopAllActions();
    _colorSprite->stopAllActions();
    // Needs at least one sample, which readGhostDocument ensures by rejecting an empty array.
    setPosition(_samples[0].x, _samples[0].y);
    setRotation(_samples[0].rotation);
}

void Ghost::setColor(const engine::Color3B& color) {
    engine::Node::setColor(color);
    _colorSprite->setColor(color);
    if (_boostParticles) {
        // For example, (255, 102, 0) gives (0, 0.6, 1).
        const engine::Color4F complement(1.f - color.r / 255.f, 1.f - color.g / 255.f, 1.f - color.b / 255.f, 1.f);
        _boostParticles->setStartColor(complement);
        _boostParticles->setEndColor(complement);
    }
}

void Ghost::setLatestPosition(float dt) {
    if (_index + 1 < _samples.size()) {
        // _index is the sample being driven towards; a new segment starts only when the clock is
        // past its time.
        if (_samples[_index].time < _elapsed) {
            const GhostPosition& from = _samples[_index];
            const GhostPosition& to = _samples[_index + 1];
            _segmentTime = to.time - from.time;
            _segmentX = to.x - from.x;
            _segmentY = to.y - from.y;
            // The short way round, however many turns lie between the two samples: [-180, 180).
            _segmentRotation = std::fmod(to.rotation - from.rotation, 360.f);
            // fmod leaves a value between -360 and 360, so one turn is enough: from 170 to -170
            // the difference of -340 becomes 20.
            if (_segmentRotation < -180.f) {
                _segmentRotation += 360.f;
            } else if (_segmentRotation >= 180.f) {
                _segmentRotation -= 360.f;
            }
            ++_index;
            // Too short to drive (two samples at one time, or nearly): the ghost jumps to its end.
            if (_segmentTime < MIN_SEGMENT_TIME) {
                setPosition(to.x, to.y);
                setRotation(to.rotation);
            }
        }
        // The frame's share of the segment: 30 units in 0.1 s at a frame time of 0.02 s make 5
        // steps of 6 units.
        if (dt > 0.f && _segmentTime >= MIN_SEGMENT_TIME) {
            const float steps = _segmentTime / dt;
            _stepX = _segmentX / steps;
            _stepY = _segmentY / steps;
            _stepRotation = _segmentRotation / steps;
        } else {
            _stepX = _stepY = _stepRotation = 0.f;
        }
        // Sums that no longer fit a float (frames of absurd length) leave the ghost where it is.
        const float x = getPositionX() + _stepX, y = getPositionY() + _stepY, rotation = getRotation() + _stepRotation;
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(rotation)) {
            setPosition(x, y);
            setRotation(rotation);
        }
    } else {
        // Reached on the update after _index has arrived at the last sample; the glide starts from
        // wherever the ghost is then. Switching off makes later updates return early, so the glide
        // is started once.
        _activated = false;
        runAction(engine::Spawn::create(engine::MoveTo::create(FINISH_GLIDE_TIME, _finishCentre),
                                        engine::ScaleTo::create(FINISH_GLIDE_TIME, 0.f)));
        if (_boostParticles) _boostParticles->stopSystem();
    }
}

void Ghost::displayBoost() {
    const bool boost = _samples[_index].boost;
    if (_boostParticles) {
        // Acts only on a change, since resetSystem in every frame would keep starting the flame
        // afresh.
        if (boost && !_boosting) {
            _boostParticles->resetSystem();
        } else if (!boost && _boosting) {
            _boostParticles->stopSystem();
        }
    }
    _boosting = boost;
}

void Ghost::onPause() {
    if (_boostParticles) _boostParticles->pause();
}

void Ghost::onResume() {
    if (!_boostParticles) return;
    // Starts the flame anew if the last update left the ghost boosting.
    if (_boosting) _boostParticles->resetSystem();
    _boostParticles->resume();
}
