#pragma once
// The one clock of the engine. In a normal run it is the monotonic wall clock; in a deterministic
// run (fixed frame time) it is virtual and advances exactly by the frame time, once per frame.

#include <cstdint>

namespace engine {

class Clock {
public:
    // Microseconds since an arbitrary start; never goes backwards.
    static int64_t nowMicroseconds();
    static double nowSeconds() { return static_cast<double>(nowMicroseconds()) * 1e-6; }

    // Switches to the virtual clock (starting at `startMicroseconds`) or back to the wall clock.
    static void useVirtualClock(bool enabled, int64_t startMicroseconds = 1'000'000'000);
    static bool isVirtual();
    // Advances the virtual clock; does nothing on the wall clock.
    static void advance(double seconds);
};

}  // namespace engine
