/*
 * Reads a window's pixels from the X server and sends it mouse and keyboard input, over a display
 * connection opened in the constructor. take() replaces the one stored image, and at() and save()
 * look only at that image, so they show the window as it was then, not as it is now. resize(),
 * click() and type() need no image and do nothing when the display could not be opened.
 */
#include "browser/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <vector>

#include "engine/render/Image.h"

namespace browsertest {

// The limit is inclusive and holds per channel: 100 matches 124 but not 125, however close the
// other two channels are.
bool Rgb::near(const Rgb& other) const {
    return std::abs(r - other.r) <= 24 && std::abs(g - other.g) <= 24 && std::abs(b - other.b) <= 24;
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "rgb(" << colour.r << "," << colour.g << "," << colour.b << ")";
}

struct WindowCapture::State {
    Display* display = nullptr;
    Window window = 0;
    XImage* image = nullptr;
};

WindowCapture::WindowCapture(uint64_t window) : _state(std::make_unique<State>()) {
    _state->display = XOpenDisplay(nullptr);
    _state->window = static_cast<Window>(window);
}

// Defined here because the unique_ptr can only delete State where its full type is known.
WindowCapture::~WindowCapture() {
    if (_state->image) XDestroyImage(_state->image);
    if (_state->display) XCloseDisplay(_state->display);
}

bool WindowCapture::take() {
    if (!_state->display) return false;
    XSync(_state->display, False);
    XWindowAttributes attributes;
    // The size is asked anew on each take, since the window may have been resized. Returning here
    // leaves the previous image in place, whereas a failed XGetImage below leaves none.
    if (!XGetWindowAttributes(_state->display, _state->window, &attributes)) return false;
    if (_state->image) XDestroyImage(_state->image);
    _state->image = XGetImage(_state->display, _state->window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    return _state->image != nullptr;
}

Rgb WindowCapture::at(int x, int y) const {
    const XImage* image = _state->image;
    // The channels of a real pixel are 0 to 255, so -1000 is at least 1000 away and near() can't
    // match it.
    if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) return {-1000, -1000, -1000};
    const unsigned long pixel = XGetPixel(_state->image, x, y);
    // Expects eight bits per channel with red highest: 0x336699 gives 51, 102, 153.
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

bool WindowCapture::save(const std::string& pngPath) const {
    if (!_state->image) return false;
    const int width = _state->image->width;
    const int height = _state->image->height;
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = at(x, y);
            rgba.insert(rgba.end(),
                        {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), 255});
        }
    }
    engine::Image image;
    image.initWithPixels(width, height, std::move(rgba));
    return image.saveToPNG(pngPath);
}

void WindowCapture::resize(int width, int height) {
    if (!_state->display) return;
    XResizeWindow(_state->display, _state->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Waits until the server has handled the request, not until the window's owner has redrawn at
    // the new size.
    XSync(_state->display, False);
}

void WindowCapture::click(int x, int y) {
    Display* display = _state->display;
    if (!display) return;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root window coordinates, so the window pixel is translated first.
    XTranslateCoordinates(display, _state->window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    // Two steps, as a moving mouse gives: SDL misses the motion of the pointer's crossing from the page's
    // child window into the game's window, and a single jump across would press at the old place.
    XTestFakeMotionEvent(display, -1, rootX + 1, rootY, 0);
    XSync(display, False);
    XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
}

void WindowCapture::type(const std::string& text) {
    Display* display = _state->display;
    if (!display) return;
    for (char c : text) {
        // Keysyms of Latin-1 characters equal their codes, so 'a' needs no table. Shift is never
        // pressed, so the text has to consist of characters their keys give without it.
        const KeySym symbol = c == '\n'   ? XK_Return
                              : c == '\t' ? XK_Tab
                                          : static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(display, symbol);
        // The keyboard layout has no key for this character, so it is skipped and the rest is
        // still typed.
        if (code == 0) continue;
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XSync(display, False);
    }
}

}  // namespace browsertest
