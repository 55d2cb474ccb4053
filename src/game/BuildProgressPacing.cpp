/*
 * Limits how often build progress is shown, using a steady clock that changes of the system time
 * don't disturb. start() has to come before due(), which measures both its waits from there.
 */
#include "game/BuildProgressPacing.h"

#include <cmath>

namespace {
bool g_showEveryReport = false;
}  // namespace

void BuildProgressPacing::setShowEveryReport(bool every) { g_showEveryReport = every; }

void BuildProgressPacing::start() { _start = _last = std::chrono::steady_clock::now(); }

bool BuildProgressPacing::due() {
    const auto now = std::chrono::steady_clock::now();
    if (!g_showEveryReport && (now - _start < DELAY || now - _last < INTERVAL)) return false;
    _last = now;
    return true;
}

std::string BuildProgressPacing::percent(const LevelBuildProgress& progress) {
    // Not-a-number ends up as 0 here, and the cast below rounds down, so 0.999 still reads "99 %".
    const float fraction = std::fmin(1.f, std::fmax(0.f, progress.fraction));
    return std::to_string(static_cast<int>(fraction * 100.f)) + " %";
}

std::string BuildProgressPacing::logLine(const LevelBuildProgress& progress) {
    return "Loading the level: " + percent(progress);
}
