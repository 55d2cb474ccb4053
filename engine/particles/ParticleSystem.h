#pragma once
// A quad particle system: emits textured, coloured squares from its position, moves them in gravity
// or radius mode and draws all of them with one quad command. Its random numbers come from a
// generator of its own (seeded deterministically), so effects never disturb the game's random draws.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/particles/ParticleConfig.h"
#include "engine/render/RenderCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class Texture2D;

class ParticleSystem : public Node {
public:
    // From a particle property list (an asset path). Null when it cannot be read.
    static ParticleSystem* create(const std::string& plistFile);
    // An empty system for programmatic set-up: nothing is emitted until life, rate and size are set.
    static ParticleSystem* createWithTotalParticles(int totalParticles);
    static ParticleSystem* createWithConfig(const ParticleConfig& config);

    ParticleSystem();
    ~ParticleSystem() override;
    bool initWithFile(const std::string& plistFile);
    virtual bool initWithTotalParticles(int totalParticles);
    // `textureFolder` is where a texture named relative to its particle file is looked up.
    bool initWithConfig(const ParticleConfig& config, const std::string& textureFolder = "");

    // Starts emitting from the beginning of the duration; particles alive are removed.
    void resetSystem();
    // Stops emitting; particles alive live out their lives.
    void stopSystem();
    bool isActive() const { return _active; }
    int getParticleCount() const { return static_cast<int>(_particles.size()); }
    bool isFull() const { return getParticleCount() >= _config.totalParticles; }
    // Removes the system from its parent once it is stopped and its last particle died.
    void setAutoRemoveOnFinish(bool autoRemove) { _autoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    // Restarts the generator; the same seed and frame times give the same particles.
    void setRandomSeed(uint32_t seed) { _random.seed(seed); }
    float getElapsed() const { return _elapsed; }

    // --- description -------------------------------------------------------------------------
    const ParticleConfig& getConfig() const { return _config; }
    void setTotalParticles(int total);
    int getTotalParticles() const { return _config.totalParticles; }
    void setDuration(float seconds) { _config.duration = seconds < 0.f ? ParticleConfig::DURATION_INFINITY : seconds; }
    float getDuration() const { return _config.duration; }
    void setEmitterMode(ParticleEmitterMode mode) { _config.emitterMode = mode; }
    ParticleEmitterMode getEmitterMode() const { return _config.emitterMode; }
    void setPositionType(ParticlePositionType type) { _config.positionType = type; }
    ParticlePositionType getPositionType() const { return _config.positionType; }
    // Negative: totalParticles / life.
    void setEmissionRate(float perSecond) { _config.emissionRate = perSecond; }
    float getEmissionRate() const { return _config.effectiveEmissionRate(); }
    void setLife(float seconds) { _config.life = seconds; }
    float getLife() const { return _config.life; }
    void setLifeVar(float seconds) { _config.lifeVar = seconds; }
    float getLifeVar() const { return _config.lifeVar; }
    void setAngle(float degrees) { _config.angle = degrees; }
    float getAngle() const { return _config.angle; }
    void setAngleVar(float degrees) { _config.angleVar = degrees; }
    float getAngleVar() const { return _config.angleVar; }
    void setPosVar(const Vec2& variance) { _config.sourcePositionVar = variance; }
    const Vec2& getPosVar() const { return _config.sourcePositionVar; }

    void setStartSize(float size) { _config.startSize = size; }
    float getStartSize() const { return _config.startSize; }
    void setStartSizeVar(float size) { _config.startSizeVar = size; }
    float getStartSizeVar() const { return _config.startSizeVar; }
    // ParticleConfig::START_SIZE_EQUAL_TO_END_SIZE keeps every particle at its start size.
    void setEndSize(float size) { _config.endSize = size; }
    float getEndSize() const { return _config.endSize; }
    void setEndSizeVar(float size) { _config.endSizeVar = size; }
    float getEndSizeVar() const { return _config.endSizeVar; }
    void setStartSpin(float degrees) { _config.startSpin = degrees; }
    float getStartSpin() const { return _config.startSpin; }
    void setStartSpinVar(float degrees) { _config.startSpinVar = degrees; }
    float getStartSpinVar() const { return _config.startSpinVar; }
    void setEndSpin(float degrees) { _config.endSpin = degrees; }
    float getEndSpin() const { return _config.endSpin; }
    void setEndSpinVar(float degrees) { _config.endSpinVar = degrees; }
    float getEndSpinVar() const { return _config.endSpinVar; }

    void setStartColor(const Color4F& color) { _config.startColor = color; }
    const Color4F& getStartColor() const { return _config.startColor; }
    void setStartColorVar(const Color4F& color) { _config.startColorVar = color; }
    const Color4F& getStartColorVar() const { return _config.startColorVar; }
    void setEndColor(const Color4F& color) { _config.endColor = color; }
    const Color4F& getEndColor() const { return _config.endColor; }
    void setEndColorVar(const Color4F& color) { _config.endColorVar = color; }
    const Color4F& getEndColorVar() const { return _config.endColorVar; }

    // Gravity mode.
    void setGravity(const Vec2& gravity) { _config.gravity = gravity; }
    const Vec2& getGravity() const { return _config.gravity; }
    void setSpeed(float speed) { _config.speed = speed; }
    float getSpeed() const { return _config.speed; }
    void setSpeedVar(float speed) { _config.speedVar = speed; }
    float getSpeedVar() const { return _config.speedVar; }
    void setRadialAccel(float accel) { _config.radialAccel = accel; }
    float getRadialAccel() const { return _config.radialAccel; }
    void setRadialAccelVar(float accel) { _config.radialAccelVar = accel; }
    float getRadialAccelVar() const { return _config.radialAccelVar; }
    void setTangentialAccel(float accel) { _config.tangentialAccel = accel; }
    float getTangentialAccel() const { return _config.tangentialAccel; }
    void setTangentialAccelVar(float accel) { _config.tangentialAccelVar = accel; }
    float getTangentialAccelVar() const { return _config.tangentialAccelVar; }

    // Radius mode.
    void setStartRadius(float radius) { _config.startRadius = radius; }
    float getStartRadius() const { return _config.startRadius; }
    void setStartRadiusVar(float radius) { _config.startRadiusVar = radius; }
    float getStartRadiusVar() const { return _config.startRadiusVar; }
    // ParticleConfig::START_RADIUS_EQUAL_TO_END_RADIUS keeps the start radius.
    void setEndRadius(float radius) { _config.endRadius = radius; }
    float getEndRadius() const { return _config.endRadius; }
    void setEndRadiusVar(float radius) { _config.endRadiusVar = radius; }
    float getEndRadiusVar() const { return _config.endRadiusVar; }
    void setRotatePerSecond(float degrees) { _config.rotatePerSecond = degrees; }
    float getRotatePerSecond() const { return _config.rotatePerSecond; }
    void setRotatePerSecondVar(float degrees) { _config.rotatePerSecondVar = degrees; }
    float getRotatePerSecondVar() const { return _config.rotatePerSecondVar; }

    // --- drawing -----------------------------------------------------------------------------
    // Null draws the engine's round default particle.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    // The part of the texture each particle shows, in texels from its top left (a picture among others
    // in one texture); a zero size (the default) shows the whole texture.
    void setTextureRect(const Rect& rect) { _textureRect = rect; }
    const Rect& getTextureRect() const { return _textureRect; }
    void setBlendFunc(const BlendFunc& blend);
    const BlendFunc& getBlendFunc() const { return _config.blendFunc; }

    void update(float dt) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The quads of the last draw (tests and benchmarks).
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _quads; }

protected:
    struct Particle {
        Vec2 origin;  // the emitter's position when emitted, in the space of the position type
        Vec2 pos;     // from the origin
        Color4F color, deltaColor;
        float size = 0.f, deltaSize = 0.f;
        float rotation = 0.f, deltaRotation = 0.f;
        float timeToLive = 0.f;
        // Gravity mode.
        Vec2 velocity;
        float radialAccel = 0.f, tangentialAccel = 0.f;
        // Radius mode (radians).
        float angle = 0.f, angularSpeed = 0.f;
        float radius = 0.f, deltaRadius = 0.f;
    };

    void emitParticle();
    // Uniform in [-1, 1].
    float randomMinus1To1();

    ParticleConfig _config;
    std::vector<Particle> _particles;
    bool _active = true;
    float _elapsed = 0.f;
    double _emitCounter = 0.0;  // particles owed to the emission rate
    bool _autoRemoveOnFinish = false;
    std::mt19937 _random;

private:
    Texture2D* _texture = nullptr;  // retained
    Rect _textureRect;              // texels; zero size: the whole texture
    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

}  // namespace engine
