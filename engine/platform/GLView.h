#pragma once
// The window (or the headless surface) with its GLES 2 context, the design resolution and the mapping
// from window pixels to design units. Turns SDL events into engine touches, keys and lifecycle notices.

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Math.h"

namespace engine {

class Image;

enum class ResolutionPolicy {
    SHOW_ALL,  // the whole design area is visible, aspect ratio kept (bars where the shapes differ)
};

class GLView {
public:
    struct Options {
        std::string title = "Inkstride";
        int width = 1280;
        int height = 720;
        bool headless = false;
        bool resizable = true;
    };
    // Null (with `error`) when SDL cannot give a window or a GLES 2 context.
    static std::unique_ptr<GLView> create(const Options& options, std::string& error);
    ~GLView();

    // Frame size in pixels of the drawable surface.
    Size getFrameSize() const;
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return _designSize; }
    Size getVisibleSize() const { return _designSize; }
    Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
    // The part of the frame the design area covers (pixels, origin bottom left).
    Rect getViewportRect() const { return _viewport; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    bool isHeadless() const { return _headless; }

    // The show-all viewport of a design area in a frame (pixels, origin bottom left).
    static Rect showAllViewport(const Size& frame, const Size& design);
    // Window pixel position (origin top left) to design units (origin bottom left).
    Vec2 windowToDesign(float x, float y) const;
    // Design units to window pixels (origin top left); used by scripts.
    Vec2 designToWindow(const Vec2& design) const;

    struct Handlers {
        std::function<void()> quit;
        std::function<void()> enterBackground;
        std::function<void()> enterForeground;
    };
    void setHandlers(Handlers handlers) { _handlers = std::move(handlers); }
    // Delivers pending SDL events (touches and keys go to the director's event dispatcher).
    void pollEvents();
    // Waits up to `milliseconds` for an event (used while in the background).
    void waitEvents(int milliseconds);
    void swapBuffers();
    // Reads the frame just drawn (before the swap), rows from the top.
    bool readFrame(Image& out) const;
    void setWindowTitle(const std::string& title);

private:
    GLView() = default;
    void updateViewport();
    void handleEvent(const void* event);

    struct SdlState;
    std::unique_ptr<SdlState> _sdl;

public:
    struct SdlStateHolder;

private:
    bool _headless = false;
    Size _designSize{1280, 720};
    Rect _viewport;
    float _scaleX = 1.f, _scaleY = 1.f;
    Handlers _handlers;
    bool _mouseDown = false;
};

}  // namespace engine
