/*
 * Simulates and draws a particle emitter. The init methods all end in initWithConfig(), which
 * stores the configuration, finds the texture and schedules update(). Each update() ages and moves
 * the live particles, then calls emitParticle() for the new ones; draw() turns the list into
 * textured quads and hands them to the renderer as one command. The methods share _config, which
 * is read again on every step, and _particles, whose size setTotalParticles() and update() keep
 * within the configured total. Particles store an origin and an offset from it, and the position
 * type decides in which space both are meant.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/system/FileUtils.h"

namespace engine {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t GL_ONE_ = 1;
constexpr uint32_t GL_SRC_ALPHA_ = 0x0302;
constexpr const char* kDefaultTextureKey = "engine:particle-default";

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// A soft white disc, premultiplied, for systems without a texture of their own.
Texture2D* defaultParticleTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The disc is built once and found under its key from then on.
    if (Texture2D* texture = cache->getTextureForKey(kDefaultTextureKey)) return texture;
    constexpr int size = 32;
    std::vector<uint8_t> pixels(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float side = static_cast<float>(size);
            // Maps pixel centres to -1 … 1 across the square: x = 0 gives -0.96875 and x = 16
            // gives 0.03125. The disc therefore sits evenly around the middle, and the corners,
            // further than 1 away, come out fully transparent.
            float dx = (static_cast<float>(x) + 0.5f) / side * 2.f - 1.f,
                  dy = (static_cast<float>(y) + 0.5f) / side * 2.f - 1.f;
            float a = clamp01(1.f - std::sqrt(dx * dx + dy * dy));
            // The square root keeps the disc fuller towards its rim: at distance 0.75, a is 0.25
            // and the stored value 128 rather than 64.
            auto v = static_cast<uint8_t>(std::lround(255.f * std::sqrt(a)));
            uint8_t* p = &pixels[static_cast<size_t>((y * size + x) * 4)];
            p[0] = p[1] = p[2] = p[3] = v;
        }
    }
    Texture2D* texture =
        Texture2D::createWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, size, size);
    if (!texture) return nullptr;
    texture->setPremultipliedAlpha(true);
    cache->addTexture(texture, kDefaultTextureKey);
    return texture;
}

// Keeps the slash so that a file name can be appended directly: "fx/fire.plist" gives "fx/", and a
// bare "fire.plist" gives an empty string, which tells initWithConfig() that there is no second
// place to look.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* system = new ParticleSystem();
    if (system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int totalParticles) {
    auto* system = new ParticleSystem();
    if (system->initWithTotalParticles(totalParticles)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config) {
    auto* system = new ParticleSystem();
    if (system->initWithConfig(config)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

// Systems created in the same order of a run with the same seed get the same seeds.
ParticleSystem::ParticleSystem() : _random(nextDerivedSeed()) {}

ParticleSystem::~ParticleSystem() {
    if (_texture) _texture->release();
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    std::string text;
    if (!FileUtils::getInstance()->readFile(plistFile, text)) {
        log("ParticleSystem: cannot read %s", plistFile.c_str());
        return false;
    }
    ParticleConfig config;
    std::string error;
    if (!parseParticleConfig(text, config, error)) {
        log("ParticleSystem: %s: %s", plistFile.c_str(), error.c_str());
        return false;
    }
    return initWithConfig(config, folderOf(plistFile));
}

// Everything but the count stays at its default, and a life of 0 makes the derived rate 0, so such
// a system emits nothing until a life is set.
bool ParticleSystem::initWithTotalParticles(int totalParticles) {
    ParticleConfig config;
    config.totalParticles = totalParticles;
    return initWithConfig(config);
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config, const std::string& textureFolder) {
    if (!Node::init()) return false;
    _config = config;
    // Clamps the count again, since a config filled in by code has not been through the parser,
    // and reserves the storage.
    setTotalParticles(config.totalParticles);
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    if (!_config.textureFileName.empty() && Director::getInstance()->getRenderer()->hasGL()) {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        Texture2D* texture = cache->addImage(_config.textureFileName);
        // The name is tried as written first and beside the property list second: "dot.png" from
        // "fx/fire.plist" becomes "fx/dot.png". If both fail, the null texture set below makes
        // draw() use the disc.
        if (!texture && !textureFolder.empty()) texture = cache->addImage(textureFolder + _config.textureFileName);
        if (!texture) log("ParticleSystem: no texture %s; drawing round particles", _config.textureFileName.c_str());
        setTexture(texture);
    }
    _active = true;
    _elapsed = 0.f;
    _emitCounter = 0.0;
    scheduleUpdate();
    return true;
}

void ParticleSystem::setTotalParticles(int total) {
    _config.totalParticles = std::clamp(total, 0, ParticleConfig::MAX_TOTAL_PARTICLES);
    // The guard matters because resize() would otherwise fill the list up with blank particles.
    // Shrinking cuts from the end of the list, which is not sorted by age.
    if (static_cast<int>(_particles.size()) > _config.totalParticles)
        _particles.resize(static_cast<size_t>(_config.totalParticles));
    _particles.reserve(static_cast<size_t>(_config.totalParticles));
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    // The rectangle was measured on the old texture, so a new one has to be set after the texture.
    // Setting the same texture again returns early and keeps it.
    _textureRect = Rect();
    // Takes the new reference before giving up the old one; the destructor releases the last one
    // held.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void ParticleSystem::setBlendFunc(const BlendFunc& blend) {
    _config.blendFunc = blend;
    _config.hasBlendFunc = true;
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.f;
    _emitCounter = 0.0;
    _particles.clear();
}

// Ends emission only: particles already alive go on moving and fading in update() until their time
// is up. resetSystem() is the one that clears them.
void ParticleSystem::stopSystem() {
    _active = false;
    _elapsed = _config.duration;
    _emitCounter = 0.0;
}

// A float holds 24-bit integers exactly, so the conversion loses nothing; 0 maps to -1 and
// 16777215 to 1, both ends included.
float ParticleSystem::randomMinus1To1() {
    // 24 random bits: the same sequence on every standard library, unlike the distributions.
    return static_cast<float>(_random() >> 8) * (2.f / 16777215.f) - 1.f;
}

// Draws the start and end values of one particle and stores the start with a change per second,
// (end - start) / life, so that update() only has to add. A size going from 14 to 2 in 4 s changes
// by -3 per second.
void ParticleSystem::emitParticle() {
    const ParticleConfig& c = _config;
    float life = c.life + c.lifeVar * randomMinus1To1();
    // Also protects the divisions by life below, and written this way it rejects NaN. The particle
    // still counts as emitted: with life 1 ± 2, about a third of those owed never appear.
    if (!(life > 0.f)) return;  // would die before it is drawn

    Particle p;
    p.timeToLive = life;
    p.pos = Vec2(c.sourcePositionVar.x * randomMinus1To1(), c.sourcePositionVar.y * randomMinus1To1());
    switch (c.positionType) {
        case ParticlePositionType::FREE:
            // The emitter's place is recorded at birth, so moving it later does not drag the
            // particle along.
            p.origin = getNodeToWorldTransform().transformPoint(Vec2::ZERO);
            break;
        case ParticlePositionType::RELATIVE:
            p.origin = getNodeToParentTransform().transformPoint(Vec2::ZERO);
            break;
        case ParticlePositionType::GROUPED:
            p.origin = Vec2::ZERO;
            break;
    }

    auto colour = [this](const Color4F& base, const Color4F& var) {
        return Color4F(clamp01(base.r + var.r * randomMinus1To1()), clamp01(base.g + var.g * randomMinus1To1()),
                       clamp01(base.b + var.b * randomMinus1To1()), clamp01(base.a + var.a * randomMinus1To1()));
    };
    p.color = colour(c.startColor, c.startColorVar);
    Color4F end = colour(c.endColor, c.endColorVar);
    p.deltaColor = Color4F((end.r - p.color.r) / life, (end.g - p.color.g) / life, (end.b - p.color.b) / life,
                           (end.a - p.color.a) / life);

    p.size = std::max(0.f, c.startSize + c.startSizeVar * randomMinus1To1());
    // With the sentinel the size stays constant and endSizeVar is ignored.
    if (c.endSize != ParticleConfig::START_SIZE_EQUAL_TO_END_SIZE) {
        float endSize = std::max(0.f, c.endSize + c.endSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - p.size) / life;
    }
    p.rotation = c.startSpin + c.startSpinVar * randomMinus1To1();
    float endSpin = c.endSpin + c.endSpinVar * randomMinus1To1();
    // Rotation has no such sentinel: a start of 90 with an end of 0 turns back by 30 degrees per
    // second over a life of 3 s.
    p.deltaRotation = (endSpin - p.rotation) / life;

    float angle = (c.angle + c.angleVar * randomMinus1To1()) * kDegreesToRadians;
    // Only the current mode's motion fields are filled, while update() picks its branch from the
    // config for all particles alike, so choose the mode before emitting.
    if (c.emitterMode == ParticleEmitterMode::GRAVITY) {
        float speed = c.speed + c.speedVar * randomMinus1To1();
        p.velocity = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = c.radialAccel + c.radialAccelVar * randomMinus1To1();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * randomMinus1To1();
    } else {
        p.radius = c.startRadius + c.startRadiusVar * randomMinus1To1();
        if (c.endRadius != ParticleConfig::START_RADIUS_EQUAL_TO_END_RADIUS) {
            float endRadius = c.endRadius + c.endRadiusVar * randomMinus1To1();
            p.deltaRadius = (endRadius - p.radius) / life;
        }
        p.angle = angle;
        p.angularSpeed = (c.rotatePerSecond + c.rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
        p.pos = Vec2(std::cos(angle), std::sin(angle)) * p.radius;  // the source variance has no say here
    }
    _particles.push_back(p);
}

void ParticleSystem::update(float dt) {
    // A negative, infinite or NaN step counts as no time at all; one NaN would otherwise spread
    // into every position.
    if (!(dt > 0.f) || !std::isfinite(dt)) dt = 0.f;

    // Age and move the particles alive, then emit: a new particle is drawn where it was born, and a
    // system emitting totalParticles / life per second stays full.
    const bool gravityMode = _config.emitterMode == ParticleEmitterMode::GRAVITY;
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.timeToLive -= dt;
        if (!(p.timeToLive > 0.f)) {
            // Fills the gap with the last particle instead of shifting the rest. i stays where it
            // is so that the moved particle gets its own step, and the list order changes.
            p = _particles.back();
            _particles.pop_back();
            continue;
        }
        if (gravityMode) {
            // A particle exactly on its origin has no outward direction, so only gravity pulls it.
            Vec2 radial = p.pos.lengthSquared() > 0.f ? p.pos.getNormalized() : Vec2::ZERO;
            // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
            Vec2 tangential(-radial.y, radial.x);
            Vec2 acceleration = radial * p.radialAccel + tangential * p.tangentialAccel + _config.gravity;
            p.velocity += acceleration * dt;
            p.pos += p.velocity * dt;
        } else {
            p.angle += p.angularSpeed * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    if (_active) {
        const float rate = _config.effectiveEmissionRate();
        if (rate > 0.f && std::isfinite(rate)) {
            _emitCounter += static_cast<double>(dt) * rate;
            double owed = std::floor(_emitCounter);
            // The fraction is carried over, so slow rates are not lost to rounding: 25 per second
            // at 0.1 s steps owes 2.5, emits 2, and emits 3 the next time.
            _emitCounter -= owed;
            // What does not fit now is dropped, as a full system would have dropped it.
            double room = static_cast<double>(_config.totalParticles - getParticleCount());
            int count = static_cast<int>(std::clamp(owed, 0.0, room));
            for (int i = 0; i < count; ++i) emitParticle();
        }
        _elapsed += dt;
        // Tested after emitting, so even a single step longer than the whole duration still
        // releases its particles. A negative duration never ends here.
        if (_config.duration >= 0.f && _elapsed >= _config.duration) stopSystem();
    }

    if (!_active && _particles.empty() && _autoRemoveOnFinish && _parent) {
        unscheduleUpdate();
        // Keep this object alive until the end of the frame: the scheduler is still running us.
        retain();
        autorelease();
        // Comes last because it may drop the parent's reference; the retain and autorelease pair
        // above is what keeps this object valid until the method returns.
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // The quads are rebuilt on each draw, and clearing keeps the capacity.
    _quads.clear();
    if (_particles.empty()) return;
    Texture2D* texture = _texture ? _texture : renderer->hasGL() ? defaultParticleTexture() : nullptr;
    if (!texture) return;
    if (!getGLProgram()) {  // made before the GL context existed
        setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
        if (!getGLProgram()) return;
    }

    BlendFunc blend = _config.blendFunc;
    if (!_config.hasBlendFunc) {
        blend = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
    // A premultiplied texture asked to blend by source alpha: premultiply the colour instead, which
    // looks the same without dark fringes.
    bool premultiply = texture->hasPremultipliedAlpha() && (blend.src == GL_ONE_ || blend.src == GL_SRC_ALPHA_);
    // The texture's colour already contains its alpha, so blending by source alpha would apply it
    // twice. The vertex colour is multiplied by its own alpha below, without which a fading
    // particle would keep its full brightness.
    if (premultiply) blend.src = GL_ONE_;

    // Particle positions are kept in the space of the position type; bring them into ours.
    Mat4 toLocal;
    switch (_config.positionType) {
        case ParticlePositionType::FREE:
            // The command applies our transform to the quads, so world positions are first taken
            // through its inverse; the two cancel out and the particle stays put while the emitter
            // moves.
            toLocal = getWorldToNodeTransform();
            break;
        case ParticlePositionType::RELATIVE:
            toLocal = getParentToNodeTransform();
            break;
        case ParticlePositionType::GROUPED:
            break;
    }

    float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
    const Size texels = texture->getContentSize();
    // The rectangle belongs to our own texture and is ignored for the disc; an empty one means the
    // whole image. A rectangle from x = 32 to 64 on a texture 128 wide gives u from 0.25 to 0.5.
    if (texture == _texture && _textureRect.size.width > 0.f && _textureRect.size.height > 0.f && texels.width > 0.f &&
        texels.height > 0.f) {
        u0 = _textureRect.getMinX() / texels.width;
        u1 = _textureRect.getMaxX() / texels.width;
        v0 = _textureRect.getMinY() / texels.height;
        v1 = _textureRect.getMaxY() / texels.height;
    }
    _quads.reserve(_particles.size());
    for (const Particle& p : _particles) {
        // Only the centre is converted. The corners are added in our own space, so size and
        // rotation follow the emitter's scale and turn in all position types.
        Vec2 centre = toLocal.transformPoint(p.origin + p.pos);
        float half = p.size * 0.5f;
        // Summing many small steps can drift slightly past 0 or 1, and the clamp keeps that from
        // wrapping round in a byte.
        Color4B colour(static_cast<uint8_t>(std::lround(clamp01(p.color.r) * 255.f)),
                       static_cast<uint8_t>(std::lround(clamp01(p.color.g) * 255.f)),
                       static_cast<uint8_t>(std::lround(clamp01(p.color.b) * 255.f)),
                       static_cast<uint8_t>(std::lround(clamp01(p.color.a) * 255.f)));
        if (premultiply) {
            // Red 200 at alpha 128 becomes 100; the product is computed as int, so it does not
            // overflow.
            colour.r = static_cast<uint8_t>(colour.r * colour.a / 255);
            colour.g = static_cast<uint8_t>(colour.g * colour.a / 255);
            colour.b = static_cast<uint8_t>(colour.b * colour.a / 255);
        }
        V3F_C4B_T2F_Quad quad;
        // Corners of the square turned clockwise by the particle's rotation.
        float r = -p.rotation * kDegreesToRadians;
        // At a rotation of 90, cr is 0 and sr is -half, which sends the top left corner to the top
        // right.
        float cr = std::cos(r) * half, sr = std::sin(r) * half;
        auto corner = [&](float sx, float sy) {
            return Vec3(centre.x + sx * cr - sy * sr, centre.y + sx * sr + sy * cr, 0.f);
        };
        quad.tl.vertices = corner(-1, 1);
        quad.bl.vertices = corner(-1, -1);
        quad.tr.vertices = corner(1, 1);
        quad.br.vertices = corner(1, -1);
        quad.tl.u = quad.bl.u = u0;
        quad.tr.u = quad.br.u = u1;
        quad.tl.v = quad.tr.v = v0;
        quad.bl.v = quad.br.v = v1;
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = colour;
        _quads.push_back(quad);
    }
    // The command gets a pointer into _quads, so it is filled in only after the last push_back,
    // and both are members rather than locals that would end with this call.
    _quadCommand.init(_globalZOrder, texture->getName(), getGLProgram(), blend, _quads.data(), _quads.size(),
                      transform);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
