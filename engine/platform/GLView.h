#pragma once
// The window (or the headless surface) with its GLES 2 context, the design resolution and the mapping
// from window pixels to design units. Turns SDL events into engine touches, keys and lifecycle notices.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Math.h"
#include "engine/scene/View.h"

namespace engine {

class EventDispatcher;

class GLView : public View {
public:
    struct Options {
        std::string title;  // the product's name
        int width = 1280;
        int height = 720;
        bool headless = false;
        bool resizable = true;
    };
    // Null (with `error`) when SDL cannot give a window or a GLES 2 context.
    static std::unique_ptr<GLView> create(const Options& options, std::string& error);
    // Whether a window can be shown: SDL found a real video driver, not only the offscreen or dummy one
    // it falls back to without a display (a driver named in SDL_VIDEO_DRIVER counts as asked for).
    static bool isDisplayAvailable();
    ~GLView() override;

    Size getFrameSize() const override;
    bool readFrame(Image& out) const override;
    void swapBuffers() override;
    bool isHeadless() const { return _headless; }
    // Window pixel position (origin top left) to design units (origin bottom left).
    Vec2 windowToDesign(float x, float y) const;
    // Design units to window pixels (origin top left); used by scripts.
    Vec2 designToWindow(const Vec2& design) const;
    // A rectangle in design units (origin bottom left) in window pixels (origin top left, y down).
    Rect designToWindow(const Rect& design) const;
    // The window's X11 id, for a page shown inside it; 0 when headless or not on X11.
    uint64_t getX11Window() const;

    struct Handlers {
        std::function<void()> quit;
        std::function<void()> enterBackground;
        std::function<void()> enterForeground;
    };
    void setHandlers(Handlers handlers) { _handlers = std::move(handlers); }
    // Delivers pending SDL events: touches and keys to `events`, the rest to the handlers.
    void pollEvents(EventDispatcher& events);
    // Waits up to `milliseconds` for an event (used while in the background).
    void waitEvents(int milliseconds, EventDispatcher& events);
    void setWindowTitle(const std::string& title);

private:
    GLView() = default;
    void handleEvent(const void* event, EventDispatcher& events);

    struct SdlState;
    std::unique_ptr<SdlState> _sdl;

public:
    struct SdlStateHolder;

private:
    bool _headless = false;
    Handlers _handlers;
    bool _mouseDown = false;
};

}  // namespace engine
