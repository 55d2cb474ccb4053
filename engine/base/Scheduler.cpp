/*
 * Runs two lists on each update: per-frame callbacks by priority, then timers in the order they
 * were added. Callbacks may schedule and unschedule freely, because removal during an update just
 * marks an entry and compact erases it once both loops are done. Outside an update, compact runs
 * at once. The set of paused targets is shared by both lists and decides whether a new entry
 * starts paused.
 */
#include "engine/base/Scheduler.h"

#include <algorithm>

namespace engine {

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback update) {
    // A target has at most one live update. Scheduling again replaces its callback and priority in
    // place and keeps its paused state; the entry moves to its new position when compact next
    // sorts.
    for (auto& e : _updates) {
        if (e.target == target && !e.removed) {
            e.priority = priority;
            e.update = std::move(update);
            return;
        }
    }
    UpdateEntry entry{target, priority, paused || isTargetPaused(target), false, std::move(update)};
    // Stable insertion: after every entry with a priority <= this one.
    auto it = std::upper_bound(_updates.begin(), _updates.end(), priority,
                               [](int p, const UpdateEntry& e) { return p < e.priority; });
    if (_updating) {
        // Inserting while iterating would invalidate the loop: append; order is fixed at compaction.
        _updates.push_back(std::move(entry));
    } else {
        _updates.insert(it, std::move(entry));
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& e : _updates) {
        if (e.target == target) e.removed = true;
    }
    if (!_updating) compact();
}

bool Scheduler::isUpdateScheduled(void* target) const {
    return std::any_of(_updates.begin(), _updates.end(),
                       [&](const UpdateEntry& e) { return e.target == target && !e.removed; });
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    for (auto& t : _timers) {
        if (t.target == target && t.key == key && !t.removed) {
            // The old timer is marked, not erased, since it may be the one whose callback is
            // making this call.
            t.removed = true;
        }
    }
    Timer timer{target,
                key,
                std::move(callback),
                interval,
                delay,
                0.f,
                repeat,
                0,
                delay > 0.f,
                paused || isTargetPaused(target),
                false};
    // Any negative value means that the timer has not ticked yet. The frame time of that first
    // tick is not counted, as part of it passed before the timer was scheduled.
    timer.elapsed = -1.f;  // first tick only starts the count
    _timers.push_back(std::move(timer));
    if (!_updating) compact();
}

void Scheduler::unschedule(const std::string& key, void* target) {
    for (auto& t : _timers) {
        if (t.target == target && t.key == key) t.removed = true;
    }
    if (!_updating) compact();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return std::any_of(_timers.begin(), _timers.end(),
                       [&](const Timer& t) { return t.target == target && t.key == key && !t.removed; });
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto& t : _timers) {
        if (t.target == target) t.removed = true;
    }
    for (auto& e : _updates) {
        if (e.target == target) e.removed = true;
    }
    _pausedTargets.erase(target);
    if (!_updating) compact();
}

void Scheduler::pauseTarget(void* target) {
    for (auto& t : _timers) {
        if (t.target == target) t.paused = true;
    }
    for (auto& e : _updates) {
        if (e.target == target) e.paused = true;
    }
    // Remembered beyond the present entries, so that whatever is scheduled for the target later
    // starts paused too, until resumeTarget or unscheduleAllForTarget forgets it.
    _pausedTargets.insert(target);
}

void Scheduler::resumeTarget(void* target) {
    for (auto& t : _timers) {
        if (t.target == target) t.paused = false;
    }
    for (auto& e : _updates) {
        if (e.target == target) e.paused = false;
    }
    _pausedTargets.erase(target);
}

bool Scheduler::isTargetPaused(void* target) const { return _pausedTargets.count(target) > 0; }

void Scheduler::update(float dt) {
    dt *= _timeScale;
    _updating = true;
    // Entries added during this loop (index >= count) wait for the next frame.
    size_t updateCount = _updates.size();
    for (size_t i = 0; i < updateCount; ++i) {
        if (_updates[i].removed || _updates[i].paused) continue;
        Callback cb = _updates[i].update;  // copy: the callback may unschedule itself
        cb(dt);
    }
    // Read after the updates have run, so a timer scheduled by an update callback gets its first
    // tick in this same frame.
    size_t timerCount = _timers.size();
    for (size_t i = 0; i < timerCount; ++i) {
        if (_timers[i].removed || _timers[i].paused) continue;
        Timer& t = _timers[i];
        if (t.elapsed < 0.f) {
            t.elapsed = 0.f;
            if (!t.useDelay && t.interval <= 0.f) {
                // An every-frame timer without delay fires on its first tick.
            } else {
                continue;
            }
        } else {
            t.elapsed += dt;
        }
        // Works by index because the callback may schedule timers and reallocate the vector, which
        // would leave t dangling. With repeat 2 the count reaches 1, 2 and then 3, and 3 > 2 marks
        // the timer removed. That happens before the last call, so the callback can schedule the
        // same key again.
        auto fire = [&](size_t index) {
            Callback cb = _timers[index].callback;
            float elapsed = _timers[index].elapsed;
            ++_timers[index].timesExecuted;
            bool last = _timers[index].repeat != REPEAT_FOREVER && _timers[index].timesExecuted > _timers[index].repeat;
            if (last) _timers[index].removed = true;
            cb(elapsed);
        };
        if (t.useDelay) {
            if (t.elapsed >= t.delay) {
                // Time beyond the delay counts towards the first interval. With a delay of 1 and
                // ticks of 0.4 after the starting one, elapsed reaches 1.2, the callback receives
                // about 0.2, and 0.2 is carried over.
                t.elapsed -= t.delay;
                t.useDelay = false;
                float rest = t.elapsed;
                t.elapsed = rest;
                fire(i);
                if (!_timers[i].removed) _timers[i].elapsed = rest;
            }
        } else if (t.elapsed >= t.interval) {
            // Fires at most once per frame and keeps the surplus. With an interval of 0.5, an
            // elapsed time of 1.2 leaves 0.7, which fires again on the next frame. An interval of
            // 0 carries nothing, so each call receives just that frame's time.
            float rest = t.interval > 0.f ? t.elapsed - t.interval : 0.f;
            fire(i);
            if (!_timers[i].removed) _timers[i].elapsed = rest;
        }
    }
    _updating = false;
    compact();
}

// Must not run while update is looping, as it shifts indexes. The stable sort puts entries
// appended during an update in priority order and keeps equal priorities in their existing order.
void Scheduler::compact() {
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(), [](const UpdateEntry& e) { return e.removed; }),
                   _updates.end());
    std::stable_sort(_updates.begin(), _updates.end(),
                     [](const UpdateEntry& a, const UpdateEntry& b) { return a.priority < b.priority; });
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [](const Timer& t) { return t.removed; }),
                  _timers.end());
}

}  // namespace engine
