#pragma once
// A translucent rival that drives a recorded run beside the player: it moves, turns and shows its boost
// flame frame by frame at the velocity of the current segment of the recording, and when the recording
// is used up glides into the finish and shrinks away. It never collides.

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "ghost/GhostPosition.h"

namespace engine {
class ParticleSystem;
class Sprite;
}  // namespace engine

class Ghost : public engine::Node {
public:
    static constexpr uint8_t OPACITY = 150;
    static constexpr float FAST_FORWARD_STEP = 0.01f;  // seconds
    static constexpr float FINISH_GLIDE_TIME = 1.f;    // seconds
    // A segment shorter than this (seconds) is not driven: the ghost jumps to its end.
    static constexpr float MIN_SEGMENT_TIME = 0.001f;

    // A ghost replaying `ghostDocument`, caught up to `startTime` (the current level time), that ends
    // its run at `finishCentre`. Null when the document is rejected (see readGhostDocument).
    static Ghost* create(const std::string& ghostDocument, float startTime, const engine::Vec2& finishCentre);
    virtual bool init(const std::string& ghostDocument, float startTime, const engine::Vec2& finishCentre);
    using engine::Node::init;

    // One frame of replay. A frame time of zero or less (or not finite) changes nothing.
    void update(float dt) override;
    // Back to the first sample, visible and replaying.
    void reset();
    // Tints the colour layer; the boost flame takes the complementary colour.
    void setColor(const engine::Color3B& color) override;

    void setLatestPosition(float dt);
    void displayBoost();

    bool isActivated() const { return _activated; }
    void setActivated(bool activated) { _activated = activated; }
    bool isBoosting() const { return _boosting; }
    // Replay time since the last reset, seconds.
    float getElapsed() const { return _elapsed; }
    const std::vector<GhostPosition>& getSamples() const { return _samples; }
    // Null when the particle file could not be read.
    engine::ParticleSystem* getBoostParticles() const { return _boostParticles; }
    engine::Sprite* getBodySprite() const { return _bodySprite; }
    engine::Sprite* getColorSprite() const { return _colorSprite; }

    // The game is paused / resumed: the boost flame stops and goes on with it.
    void onPause();
    void onResume();

private:
    bool _activated = false;
    bool _boosting = false;
    engine::Sprite* _bodySprite = nullptr;              // child
    engine::Sprite* _colorSprite = nullptr;             // child
    engine::ParticleSystem* _boostParticles = nullptr;  // child of the body sprite
    float _elapsed = 0.f;
    // The current target sample minus the one before it.
    float _segmentTime = 0.f, _segmentX = 0.f, _segmentY = 0.f, _segmentRotation = 0.f;
    // Movement of the last frame.
    float _stepX = 0.f, _stepY = 0.f, _stepRotation = 0.f;
    engine::Vec2 _finishCentre;
    std::vector<GhostPosition> _samples;
    size_t _index = 0;  // the current target sample
};
