#pragma once
// Calls per-frame updates and timed callbacks on the main thread, per target.
// Targets are opaque pointers (normally nodes); a node unschedules itself on clean-up.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = 0xfffffffeu;

    // Per-frame update of `target`, lower priority first; equal priorities run in order of scheduling.
    void scheduleUpdate(void* target, int priority, bool paused, Callback update);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(void* target) const;

    // Calls `callback` every `interval` seconds (0: every frame) after `delay`, `repeat` + 1 times in all
    // (REPEAT_FOREVER for ever). A key that is already scheduled for the target is replaced.
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    void unscheduleAllForTarget(void* target);

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Advances everything by dt seconds (scaled by the time scale).
    void update(float dt);
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

private:
    struct UpdateEntry {
        void* target;
        int priority;
        bool paused;
        bool removed;
        Callback update;
    };
    struct Timer {
        void* target;
        std::string key;
        Callback callback;
        float interval;
        float delay;
        float elapsed;
        unsigned repeat;
        unsigned timesExecuted;
        bool useDelay;
        bool paused;
        bool removed;
    };
    void compact();

    std::vector<UpdateEntry> _updates;
    std::vector<Timer> _timers;
    // Targets paused before anything was scheduled for them. A set: every node entering or leaving a
    // scene passes through it.
    std::unordered_set<void*> _pausedTargets;
    float _timeScale = 1.f;
    bool _updating = false;
};

}  // namespace engine
