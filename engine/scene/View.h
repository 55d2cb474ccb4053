#pragma once
// The screen the director draws on: a frame of pixels, and the design area shown in it whole with its
// aspect ratio kept (bars where the shapes differ). The application shell's window, or its headless
// surface, is one (engine/platform/GLView.h).

#include "engine/base/Math.h"

namespace engine {

class Image;

enum class ResolutionPolicy {
    SHOW_ALL,  // the whole design area is visible, aspect ratio kept (bars where the shapes differ)
};

class View {
public:
    View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    virtual ~View();

    // Frame size in pixels of the drawable surface.
    virtual Size getFrameSize() const = 0;
    // Reads the frame just drawn (before the swap), rows from the top.
    virtual bool readFrame(Image& out) const = 0;
    // Shows the frame just drawn.
    virtual void swapBuffers() = 0;

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return _designSize; }
    Size getVisibleSize() const { return _designSize; }
    Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
    // The part of the frame the design area covers (pixels, origin bottom left).
    Rect getViewportRect() const { return _viewport; }
    // Frame pixels per design unit.
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    // The show-all viewport of a design area in a frame (pixels, origin bottom left).
    static Rect showAllViewport(const Size& frame, const Size& design);

protected:
    // Fits the design area into the frame again (after the frame size or the design changed), and
    // tells the glyph atlases the new scale, so that text is rasterised at the frame's pixel size.
    void updateViewport();

    Size _designSize{1280, 720};

private:
    Rect _viewport;
    float _scaleX = 1.f, _scaleY = 1.f;
};

}  // namespace engine
