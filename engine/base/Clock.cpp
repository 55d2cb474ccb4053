/*
 * Gives the time in microseconds from steady_clock or from a counter that advance moves on, as one
 * global flag decides for all callers.
 */
#include "engine/base/Clock.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {
bool g_virtual = false;
int64_t g_virtualNow = 0;
double g_virtualRemainder = 0.0;  // sub-microsecond part carried between frames
}  // namespace

int64_t Clock::nowMicroseconds() {
    if (g_virtual) return g_virtualNow;
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void Clock::useVirtualClock(bool enabled, int64_t startMicroseconds) {
    g_virtual = enabled;
    g_virtualNow = startMicroseconds;
    g_virtualRemainder = 0.0;
}

bool Clock::isVirtual() { return g_virtual; }

void Clock::advance(double seconds) {
    if (!g_virtual || seconds <= 0.0) return;
    // Carrying the fraction keeps rounding errors from piling up: at 1/60 s, the first frame adds
    // 16666 and keeps 0.67, the second adds 16667.
    double micro = seconds * 1e6 + g_virtualRemainder;
    double whole = std::floor(micro);
    g_virtualRemainder = micro - whole;
    g_virtualNow += static_cast<int64_t>(whole);
}

}  // namespace engine
