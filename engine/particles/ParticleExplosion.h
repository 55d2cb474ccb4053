#pragma once
// A burst: every particle leaves the emitter within a tenth of a second, in all directions, and fades
// on its way out. The game adjusts count, texture, colours, speed, duration and life to its needs.

#include "engine/particles/ParticleSystem.h"

namespace engine {

class ParticleExplosion : public ParticleSystem {
public:
    static constexpr int DEFAULT_TOTAL_PARTICLES = 700;

    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int totalParticles);
    bool initWithTotalParticles(int totalParticles) override;
};

}  // namespace engine
