#pragma once
// Everything that describes a particle system, and the reader of our particle property lists
// (the keys are listed in docs/formats.md). Angles in degrees, times in seconds, sizes and distances in
// design units, colours 0 … 1; every "…Var" is the largest deviation either way from its value.

#include <string>

#include "engine/base/Math.h"

namespace engine {

enum class ParticleEmitterMode { GRAVITY = 0, RADIUS = 1 };

// Where particles live once emitted. FREE: in the scene (world space); moving the emitter or any of its
// parents leaves them in place. RELATIVE: in the parent's space; they follow the parent but not the
// emitter. GROUPED: in the emitter's own space; they move with it.
enum class ParticlePositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };

struct ParticleConfig {
    static constexpr float DURATION_INFINITY = -1.f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.f;
    static constexpr int MAX_TOTAL_PARTICLES = 10000;  // bound for files from outside

    int totalParticles = 0;
    float duration = DURATION_INFINITY;
    ParticleEmitterMode emitterMode = ParticleEmitterMode::GRAVITY;
    ParticlePositionType positionType = ParticlePositionType::FREE;
    float emissionRate = -1.f;  // particles per second; negative: totalParticles / life
    float life = 0.f, lifeVar = 0.f;
    float angle = 0.f, angleVar = 0.f;
    Vec2 sourcePositionVar;

    float startSize = 0.f, startSizeVar = 0.f;
    float endSize = START_SIZE_EQUAL_TO_END_SIZE, endSizeVar = 0.f;
    float startSpin = 0.f, startSpinVar = 0.f;  // clockwise degrees
    float endSpin = 0.f, endSpinVar = 0.f;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 1}, endColorVar{0, 0, 0, 0};

    // Gravity mode.
    Vec2 gravity;
    float speed = 0.f, speedVar = 0.f;
    float radialAccel = 0.f, radialAccelVar = 0.f;
    float tangentialAccel = 0.f, tangentialAccelVar = 0.f;

    // Radius mode: particles circle the emitter from the start radius to the end radius.
    float startRadius = 0.f, startRadiusVar = 0.f;
    float endRadius = START_RADIUS_EQUAL_TO_END_RADIUS, endRadiusVar = 0.f;
    float rotatePerSecond = 0.f, rotatePerSecondVar = 0.f;  // degrees, counter-clockwise

    bool hasBlendFunc = false;  // otherwise chosen from the texture
    BlendFunc blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::string textureFileName;

    // The emission rate in force: the explicit one, or enough to keep the system full.
    float effectiveEmissionRate() const;
};

// Reads a particle property list. Unknown keys are ignored, missing ones keep their defaults and
// values that make no sense (not finite, negative counts, unknown blend factors) are replaced by
// sane ones. False with `error` set when the text is not a property list with a dictionary at its root.
[[nodiscard]] bool parseParticleConfig(const std::string& plistText, ParticleConfig& config, std::string& error);

}  // namespace engine
