#pragma once
// How far the build of a level has come: reading the file (with the physics bodies), the track surface
// (clipping and triangulation), the pre-rendered picture. The level reader and the level node report it
// to an observer that shows it (the level host's progress text, the level tool's progress line, a
// loading screen) and that may stop the build; a stopped build ends as a refused level.

#include <functional>

struct LevelBuildProgress {
    enum class Phase { READING, SURFACE, PRE_RENDER, DONE };

    Phase phase = Phase::READING;
    float fraction = 0.f;  // of the whole build, 0 ... 1

    // Where each phase starts within the whole build (reading starts at 0, done is 1).
    static constexpr float SURFACE_START = 0.6f;
    static constexpr float PRE_RENDER_START = 0.95f;
};

// Called now and then while a level builds, on the thread that builds it (the main thread). False
// stops the build.
using LevelBuildObserver = std::function<bool(const LevelBuildProgress&)>;

// "reading the file", "building the surface", "pre-rendering", "done": for progress lines.
const char* describePhase(LevelBuildProgress::Phase phase);
