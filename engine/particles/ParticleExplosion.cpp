/*
 * Sets up a short burst on top of ParticleSystem. The base init prepares and schedules the node
 * and resets the configuration, so it has to run before the values here are written over it. The
 * rate is worked out once from the clamped count, 700 / 0.1 s = 7000 per second, and a later
 * setTotalParticles() does not change it.
 */
#include "engine/particles/ParticleExplosion.h"

namespace engine {

ParticleExplosion* ParticleExplosion::create() { return createWithTotalParticles(DEFAULT_TOTAL_PARTICLES); }

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int totalParticles) {
    auto* explosion = new ParticleExplosion();
    if (explosion->initWithTotalParticles(totalParticles)) {
        explosion->autorelease();
        return explosion;
    }
    delete explosion;
    return nullptr;
}

bool ParticleExplosion::initWithTotalParticles(int totalParticles) {
    if (!ParticleSystem::initWithTotalParticles(totalParticles)) return false;
    ParticleConfig& c = _config;
    c.duration = 0.1f;
    c.emitterMode = ParticleEmitterMode::GRAVITY;
    c.positionType = ParticlePositionType::FREE;
    // All of them within the duration; a full system emits again as its particles die.
    c.emissionRate = static_cast<float>(c.totalParticles) / c.duration;
    c.angle = 90.f;
    // 90 ± 360 spans two whole turns, so no direction is favoured.
    c.angleVar = 360.f;
    c.speed = 80.f;
    c.speedVar = 40.f;
    c.gravity = Vec2::ZERO;
    c.life = 4.f;
    c.lifeVar = 2.f;
    c.startSize = 14.f;
    c.startSizeVar = 8.f;
    c.endSize = ParticleConfig::START_SIZE_EQUAL_TO_END_SIZE;
    c.startColor = Color4F(1.f, 0.55f, 0.2f, 1.f);
    c.startColorVar = Color4F(0.3f, 0.3f, 0.3f, 0.f);
    c.endColor = Color4F(0.5f, 0.5f, 0.5f, 0.f);
    c.endColorVar = Color4F(0.3f, 0.3f, 0.3f, 0.f);
    return true;
}

}  // namespace engine
