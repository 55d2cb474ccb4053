#pragma once
// The X11 id of an SDL window, apart from GLView.cpp because X11's headers define names (None, Bool,
// Status, ...) that nothing else should see.

#include <cstdint>

namespace engine {

// 0 when the window is not on X11 or SDL does not know it.
uint64_t x11WindowOf(uint32_t sdlWindowId);

}  // namespace engine
