#pragma once
// What the X server shows of a window, child windows (the browser's page) included: what the player
// sees; and the player's mouse and keyboard. Apart from the tests because X11's headers define names (None, Bool, ...)
// that clash with GoogleTest's.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace browsertest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    // Within a few steps on every channel (the page and the GL drawing both dither).
    bool near(const Rgb& other) const;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

class WindowCapture {
public:
    explicit WindowCapture(uint64_t window);  // an X11 window on $DISPLAY
    ~WindowCapture();
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;

    // Reads the window's pixels now; false when it cannot.
    bool take();
    // A pixel of the last take (window pixels, origin top left); far from every colour outside.
    Rgb at(int x, int y) const;
    bool save(const std::string& pngPath) const;
    // Asks the X server to give the window a new size (as a player dragging its border would).
    void resize(int width, int height);
    // A click of the left button at window pixel (x, y), and keys typed, as a player's (XTest).
    void click(int x, int y);
    // Small letters, digits, "\n" (Return) and "\t" (Tab).
    void type(const std::string& text);

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace browsertest
