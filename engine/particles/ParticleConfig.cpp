/*
 * Turns property list text into a ParticleConfig. parsePropertyList() builds a tree, a Reader
 * looks up keys in its root dictionary and hands back finite, bounded numbers, and
 * parseParticleConfig() maps them onto the fields, folding odd values into the sentinels that
 * ParticleSystem compares against. The result is built in a local and copied out last, so a failed
 * parse leaves the caller's config as it was. effectiveEmissionRate() plays no part in parsing;
 * ParticleSystem::update() asks it for the rate while the system is emitting.
 */
#include "engine/particles/ParticleConfig.h"

#include <algorithm>
#include <cmath>

#include "engine/base/PropertyList.h"

namespace engine {

namespace {

// Large enough for any effect, small enough that squares and sums of them stay finite.
constexpr double kMaxMagnitude = 1e7;

class Reader {
public:
    explicit Reader(const PlistValue& root) : _root(root) {}

    float number(const char* key, float fallback) const {
        const PlistValue* v = _root.find(key);
        if (!v) return fallback;
        double d = v->asDouble(fallback);
        // Has to come before the clamp: NaN compares false with both bounds and would pass through
        // it, and infinity would become 1e7 instead of the fallback.
        if (!std::isfinite(d)) return fallback;
        return static_cast<float>(std::clamp(d, -kMaxMagnitude, kMaxMagnitude));
    }
    float nonNegative(const char* key, float fallback) const { return std::max(0.f, number(key, fallback)); }

    Color4F color(const std::string& prefix, const Color4F& fallback) const {
        return Color4F(std::clamp(number((prefix + "Red").c_str(), fallback.r), 0.f, 1.f),
                       std::clamp(number((prefix + "Green").c_str(), fallback.g), 0.f, 1.f),
                       std::clamp(number((prefix + "Blue").c_str(), fallback.b), 0.f, 1.f),
                       std::clamp(number((prefix + "Alpha").c_str(), fallback.a), 0.f, 1.f));
    }

    bool has(const char* key) const { return _root.find(key) != nullptr; }
    std::string string(const char* key) const {
        const PlistValue* v = _root.find(key);
        return v ? v->asString() : std::string();
    }

private:
    // Only a reference, so the tree must outlive the Reader; parseParticleConfig() declares root
    // first for that.
    const PlistValue& _root;
};

// GL_ZERO, GL_ONE and GL_SRC_COLOR … GL_SRC_ALPHA_SATURATE.
bool isBlendFactor(float value) {
    if (value == 0.f || value == 1.f) return true;
    // Whole numbers from 768 to 776 pass; 770.5 fails the floor test, and so does the -1 that
    // stands for a missing key fail the range.
    return value >= 0x0300 && value <= 0x0308 && value == std::floor(value);
}

}  // namespace

float ParticleConfig::effectiveEmissionRate() const {
    // An explicit 0 counts as a rate and emits nothing; only a negative one is derived, so 100
    // particles living 4 s give 25 per second. Without a life there is nothing to divide by and
    // the rate is 0.
    if (emissionRate >= 0.f) return emissionRate;
    return life > 0.f ? static_cast<float>(totalParticles) / life : 0.f;
}

bool parseParticleConfig(const std::string& plistText, ParticleConfig& config, std::string& error) {
    PlistValue root;
    if (!parsePropertyList(plistText, root, error)) return false;
    if (!root.isDict()) {
        error = "a particle file needs a dictionary at its root";
        return false;
    }
    const Reader r(root);
    ParticleConfig c;
    c.totalParticles = static_cast<int>(
        std::clamp(r.number("maxParticles", 0.f), 0.f, static_cast<float>(ParticleConfig::MAX_TOTAL_PARTICLES)));
    c.duration = r.number("duration", ParticleConfig::DURATION_INFINITY);
    if (c.duration < 0.f) c.duration = ParticleConfig::DURATION_INFINITY;
    c.emitterMode = r.number("emitterType", 0.f) == 1.f ? ParticleEmitterMode::RADIUS : ParticleEmitterMode::GRAVITY;
    float position = r.number("positionType", 0.f);
    if (position == 1.f) c.positionType = ParticlePositionType::RELATIVE;
    if (position == 2.f) c.positionType = ParticlePositionType::GROUPED;
    c.life = r.nonNegative("particleLifespan", 0.f);
    c.lifeVar = r.nonNegative("particleLifespanVariance", 0.f);
    // nonNegative() raises its fallback to 0 as well, so a missing key needs the has() test to
    // stay at -1, which means a derived rate and not a silent emitter.
    c.emissionRate = r.has("emissionRate") ? r.nonNegative("emissionRate", -1.f) : -1.f;
    c.angle = r.number("angle", 0.f);
    c.angleVar = r.number("angleVariance", 0.f);
    c.sourcePositionVar = Vec2(r.number("sourcePositionVariancex", 0.f), r.number("sourcePositionVariancey", 0.f));

    c.startSize = r.nonNegative("startParticleSize", 0.f);
    c.startSizeVar = r.number("startParticleSizeVariance", 0.f);
    c.endSize = r.number("finishParticleSize", ParticleConfig::START_SIZE_EQUAL_TO_END_SIZE);
    // emitParticle() compares with the sentinel exactly, so -0.5 or -3 must become that very
    // value.
    if (c.endSize < 0.f) c.endSize = ParticleConfig::START_SIZE_EQUAL_TO_END_SIZE;
    c.endSizeVar = r.number("finishParticleSizeVariance", 0.f);
    c.startSpin = r.number("rotationStart", 0.f);
    c.startSpinVar = r.number("rotationStartVariance", 0.f);
    c.endSpin = r.number("rotationEnd", 0.f);
    c.endSpinVar = r.number("rotationEndVariance", 0.f);
    c.startColor = r.color("startColor", c.startColor);
    c.startColorVar = r.color("startColorVariance", c.startColorVar);
    c.endColor = r.color("finishColor", c.endColor);
    c.endColorVar = r.color("finishColorVariance", c.endColorVar);

    c.gravity = Vec2(r.number("gravityx", 0.f), r.number("gravityy", 0.f));
    c.speed = r.number("speed", 0.f);
    c.speedVar = r.number("speedVariance", 0.f);
    c.radialAccel = r.number("radialAcceleration", 0.f);
    c.radialAccelVar = r.number("radialAccelVariance", 0.f);
    c.tangentialAccel = r.number("tangentialAcceleration", 0.f);
    c.tangentialAccelVar = r.number("tangentialAccelVariance", 0.f);

    c.startRadius = r.number("maxRadius", 0.f);
    c.startRadiusVar = r.number("maxRadiusVariance", 0.f);
    // Without this key the radius shrinks towards 0; exactly -1 matches the sentinel and keeps the
    // start radius.
    c.endRadius = r.number("minRadius", 0.f);
    c.endRadiusVar = r.number("minRadiusVariance", 0.f);
    c.rotatePerSecond = r.number("rotatePerSecond", 0.f);
    c.rotatePerSecondVar = r.number("rotatePerSecondVariance", 0.f);

    float src = r.number("blendFuncSource", -1.f);
    float dst = r.number("blendFuncDestination", -1.f);
    // Both factors must be valid; with one alone the pair is dropped and draw() chooses from the
    // texture.
    if (isBlendFactor(src) && isBlendFactor(dst)) {
        c.hasBlendFunc = true;
        c.blendFunc = BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)};
    }
    c.textureFileName = r.string("textureFileName");
    config = c;
    return true;
}

}  // namespace engine
