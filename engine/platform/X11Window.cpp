/*
 * Finds the SDL window by its id and asks SDL for the native handle, giving 0 when either step
 * fails.
 */
#include "engine/platform/X11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace engine {

uint64_t x11WindowOf(uint32_t sdlWindowId) {
    SDL_Window* window = SDL_GetWindowFromID(sdlWindowId);
    if (!window) return 0;
    SDL_SysWMinfo info;
    // SDL needs the caller's version filled in before the query, to know the layout of info.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<uint64_t>(info.info.x11.window);
#endif
    return 0;
}

}  // namespace engine
