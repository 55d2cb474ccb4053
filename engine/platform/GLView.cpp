/*
 * Owns the SDL window and its OpenGL ES 2 context, and stands between SDL and the engine. Events
 * are taken from SDL's queue by pollEvents or waitEvents and pass through handleEvent, which turns
 * them into touches, scrolling, keys or calls of the installed handlers. Positions are converted
 * between SDL's coordinates, with y down from the top left, and design coordinates, with y up from
 * the bottom left. A view comes from create, and the methods that use the window rely on its
 * having succeeded.
 */
#include "engine/platform/GLView.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/KeyCode.h"
#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/platform/X11Window.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/system/MessageBox.h"

namespace engine {

namespace {

// Finger ids are SDL's 64-bit ids folded into the engine's ints; the mouse is touch 0.
constexpr int kMouseTouchId = 0;

// The mask keeps the low 30 bits and the 1 added keeps the result off the mouse's id: SDL id 0
// becomes 1, id 5 becomes 6, and the largest result, 0x40000000, still fits a positive int.
int fingerId(SDL_FingerID id) { return static_cast<int>((id & 0x3fffffff) + 1); }

// Named keys are matched one by one; letters, digits and F1 to F12 are mapped by their distance
// from the first of their range, so SDLK_d gives A + 3. This needs KeyCode to keep those three
// ranges consecutive and in the same order as SDL. Other keys become UNKNOWN, which is still
// passed on as a key event.
KeyCode translateKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
            return KeyCode::ESCAPE;
        case SDLK_AC_BACK:
            return KeyCode::BACK;
        case SDLK_RETURN:
            return KeyCode::ENTER;
        case SDLK_SPACE:
            return KeyCode::SPACE;
        case SDLK_BACKSPACE:
            return KeyCode::BACKSPACE;
        case SDLK_TAB:
            return KeyCode::TAB;
        case SDLK_UP:
            return KeyCode::UP_ARROW;
        case SDLK_DOWN:
            return KeyCode::DOWN_ARROW;
        case SDLK_LEFT:
            return KeyCode::LEFT_ARROW;
        case SDLK_RIGHT:
            return KeyCode::RIGHT_ARROW;
        case SDLK_PAGEUP:
            return KeyCode::PAGE_UP;
        case SDLK_PAGEDOWN:
            return KeyCode::PAGE_DOWN;
        default:
            break;
    }
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::UNKNOWN;
}

// SDL can look up GL functions only once a context exists, so this is handed over after create has
// made one current.
void* getProc(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace

// Plain handles without a destructor: freeing this struct closes neither the window nor the
// context.
struct GLView::SdlState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

bool GLView::isDisplayAvailable() {
    const char* asked = std::getenv("SDL_VIDEO_DRIVER");
    if (asked && asked[0]) return true;
    // SDL counts initialisations per subsystem, so this probe is paired with the SDL_QuitSubSystem
    // below and leaves video as it found it. A failed start needs no such call.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // The offscreen and dummy drivers start without a screen, so a successful start alone does not
    // prove that a window would be visible.
    const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

// On failure returns null and puts the failing step and SDL's reason in `error`. The steps depend
// on each other: hints before SDL starts, GL attributes before the window, the window before the
// context, and a current context before any GL call.
std::unique_ptr<GLView> GLView::create(const Options& options, std::string& error) {
    // SDL picks its video driver during initialisation, so the hint comes first.
    if (options.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Stops SDL from imitating touches with the mouse and mouse clicks with touches; otherwise one
    // press could arrive twice, once as touch 0 and once as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so setting them later
    // would have no effect on this view.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable && !options.headless) flags |= SDL_WINDOW_RESIZABLE;
    std::unique_ptr<GLView> view(new GLView());
    view->_sdl = std::make_unique<SdlState>();
    view->_headless = options.headless;
    view->_sdl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    if (!view->_sdl->window) {
        error = std::string("SDL window: ") + SDL_GetError();
        return nullptr;
    }
    view->_sdl->context = SDL_GL_CreateContext(view->_sdl->window);
    if (!view->_sdl->context) {
        error = std::string("GLES 2 context: ") + SDL_GetError();
        // The pointer is cleared because `view` is destroyed on return, and its destructor hides
        // whatever window it still finds.
        SDL_DestroyWindow(view->_sdl->window);
        view->_sdl->window = nullptr;
        return nullptr;
    }
    SDL_GL_MakeCurrent(view->_sdl->window, view->_sdl->context);
    // Message boxes of a windowed run are modal boxes over the window.
    if (!options.headless) {
        setMessageBoxPresenter([](const std::string& title, const std::string& text) {
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), nullptr);
        });
    }
    // Headless runs do not wait for a display and go as fast as they can render; windowed runs are
    // tied to the vertical retrace.
    SDL_GL_SetSwapInterval(options.headless ? 0 : 1);
    gl::loadExtensions(getProc);
    GLCapabilities::initFromContext();
    glstate::invalidate();
    GLProgramCache::getInstance()->loadDefaultGLPrograms();
    Size frame = view->getFrameSize();
    // Design units start out as drawable pixels. The size is set before updateViewport() so that
    // the viewport is worked out with it.
    view->_designSize = frame;
    view->updateViewport();
    log("GL: %s, %s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
        reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return view;
}

namespace {
// Mesa's GL driver and SDL's video back-ends leave allocations behind when a context is torn down (they
// are unloaded with them). A view is only destroyed at the end of the process, so the context and
// window are hidden and kept until the process exits, which frees them all at once.
std::vector<std::unique_ptr<GLView::SdlStateHolder>> g_retiredViews;
}  // namespace

struct GLView::SdlStateHolder {
    std::unique_ptr<SdlState> state;
};

// Moves the SDL state into the retired list instead of destroying it. A view whose creation failed
// comes through here too, with a null window or no state at all.
GLView::~GLView() {
    if (!_sdl) return;
    if (_sdl->window) SDL_HideWindow(_sdl->window);
    auto holder = std::make_unique<SdlStateHolder>();
    holder->state = std::move(_sdl);
    g_retiredViews.push_back(std::move(holder));
}

// In pixels of the drawable, not in window units: a 1280x720 window on a screen of density 2 gives
// 2560x1440.
Size GLView::getFrameSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_sdl->window, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

// Goes from window units to drawable pixels, flips y, then removes the viewport's offset and
// scale. With a 1280x720 window, a 2560x1440 drawable, a viewport at 0,0 and scale 2, the point
// (100, 50) becomes pixel (200, 100), is flipped to (200, 1340) and ends as (100, 670). Points
// outside the viewport are not clamped and may be negative.
Vec2 GLView::windowToDesign(float x, float y) const {
    // SDL reports window coordinates; the drawable may be larger on high-density screens.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_sdl->window, &ww, &wh);
    Size frame = getFrameSize();
    // A window reporting zero size leaves the coordinate unscaled rather than dividing by zero.
    float px = ww > 0 ? x * frame.width / static_cast<float>(ww) : x;
    float py = wh > 0 ? y * frame.height / static_cast<float>(wh) : y;
    float fy = frame.height - py;
    const Rect viewport = getViewportRect();
    return Vec2((px - viewport.origin.x) / getScaleX(), (fy - viewport.origin.y) / getScaleY());
}

// Applies scale and offset, then flips y. The result is in drawable pixels from the top left: with
// scale 2, no offset and a drawable 1440 high, design (100, 670) gives (200, 100).
Vec2 GLView::designToWindow(const Vec2& design) const {
    Size frame = getFrameSize();
    const Rect viewport = getViewportRect();
    float px = design.x * getScaleX() + viewport.origin.x;
    float fy = design.y * getScaleY() + viewport.origin.y;
    return Vec2(px, frame.height - fy);
}

// The flip swaps top and bottom, so the design rectangle's maximum y supplies the new origin and
// the size stays positive. At scale 1 in a frame 720 high, x 10, y 20, size 30x40 becomes x 10, y
// 660, size 30x40.
Rect GLView::designToWindow(const Rect& design) const {
    const Vec2 topLeft = designToWindow(Vec2(design.getMinX(), design.getMaxY()));
    const Vec2 bottomRight = designToWindow(Vec2(design.getMaxX(), design.getMinY()));
    return Rect(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
}

// 0 means there is no X11 window to name, as in every headless run.
uint64_t GLView::getX11Window() const {
    if (_headless || !_sdl || !_sdl->window) return 0;
    return x11WindowOf(SDL_GetWindowID(_sdl->window));
}

// Empties the queue, calling the dispatcher and the handlers directly from this call.
void GLView::pollEvents(EventDispatcher& events) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(&event, events);
}

void GLView::waitEvents(int milliseconds, EventDispatcher& events) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, milliseconds)) {
        // The wait has already taken this event off the queue, so it is handled here, ahead of the
        // ones queued behind it. On a timeout nothing is dispatched.
        handleEvent(&event, events);
        pollEvents(events);
    }
}

// `raw` must point to an SDL_Event. The handlers are optional: each is tested before it is called,
// since events can arrive before any are set.
void GLView::handleEvent(const void* raw, EventDispatcher& events) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    EventDispatcher* dispatcher = &events;
    Size frame = getFrameSize();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_sdl->window, &ww, &wh);
    switch (e.type) {
        case SDL_QUIT:
            if (_handlers.quit) _handlers.quit();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (_handlers.enterBackground) _handlers.enterBackground();
            break;
        case SDL_APP_WILLENTERFOREGROUND:
            if (_handlers.enterForeground) _handlers.enterForeground();
            break;
        case SDL_WINDOWEVENT:
            // Minimising and hiding count as going to the background, restoring and showing as
            // coming back. One user action may produce more than one of these, so the handlers
            // have to tolerate repeats.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                if (_handlers.enterBackground) _handlers.enterBackground();
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
                if (_handlers.enterForeground) _handlers.enterForeground();
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                updateViewport();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Only the left button acts as a touch. `_mouseDown` records that a touch was begun,
            // so that movement without a press and a release without a press send nothing.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                _mouseDown = true;
                dispatcher->touchBegan(kMouseTouchId,
                                       windowToDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (_mouseDown && e.motion.which != SDL_TOUCH_MOUSEID)
                dispatcher->touchMoved(kMouseTouchId,
                                       windowToDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && _mouseDown && e.button.which != SDL_TOUCH_MOUSEID) {
                _mouseDown = false;
                dispatcher->touchEnded(kMouseTouchId,
                                       windowToDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            }
            break;
        case SDL_MOUSEWHEEL: {
            float notches = static_cast<float>(e.wheel.y);
            // With reversed scrolling SDL reports the opposite sign; negating it gives one meaning
            // of up and down on every system. Purely horizontal scrolling has y 0 and is dropped.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches != 0.f) dispatcher->mouseScrolled(notches);
            break;
        }
        // windowToDesign expects window units, so the 0 to 1 finger position is multiplied by the
        // window size first: x 0.5 in a window 1280 wide is 640. The three events share this step
        // and the id, which lets a finger's moves and its end be matched to its beginning.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger coordinates are normalised to the window.
            Vec2 p = windowToDesign(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
            int id = fingerId(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                dispatcher->touchBegan(id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                dispatcher->touchMoved(id, p);
            } else {
                dispatcher->touchEnded(id, p);
            }
            break;
        }
        case SDL_KEYDOWN:
            // SDL repeats the key-down event while a key is held; skipping the repeats gives one
            // keyPressed for each physical press.
            if (!e.key.repeat) dispatcher->keyPressed(translateKey(e.key.keysym.sym));
            break;
        case SDL_KEYUP:
            dispatcher->keyReleased(translateKey(e.key.keysym.sym));
            break;
        default:
            break;
    }
    (void)frame;
}

// With the swap interval set in create, this can block until the next retrace in a windowed run.
void GLView::swapBuffers() { SDL_GL_SwapWindow(_sdl->window); }

// Copies the default framebuffer into `out` as RGBA, top row first. Call it before swapBuffers(),
// because the back buffer's content is undefined after a swap. A drawable without area returns
// false and leaves `out` untouched.
bool GLView::readFrame(Image& out) const {
    Size frame = getFrameSize();
    int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
    if (w <= 0 || h <= 0) return false;
    // The factors are widened before multiplying so that the product is not computed in int. A
    // 1280x720 frame takes 3,686,400 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // RGBA rows are always a multiple of 4 bytes, so this alignment adds no padding and a row is
    // exactly w * 4 bytes, as the copy below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows start at the bottom; images start at the top. The screen is opaque.
    std::vector<uint8_t> flipped(pixels.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        // Output row 0 comes from GL row h - 1, and the last output row from GL row 0.
        std::copy_n(&pixels[static_cast<size_t>(h - 1 - y) * row], row, &flipped[static_cast<size_t>(y) * row]);
    }
    // Every fourth byte from offset 3 is alpha. Blending can leave values below 255 there, which
    // would make the saved picture partly transparent.
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    out.initWithPixels(w, h, std::move(flipped));
    return true;
}

void GLView::setWindowTitle(const std::string& title) { SDL_SetWindowTitle(_sdl->window, title.c_str()); }

}  // namespace engine
