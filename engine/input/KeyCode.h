#pragma once

#include <string>

namespace engine {

enum class KeyCode {
    UNKNOWN,
    ESCAPE,
    BACK,
    ENTER,
    SPACE,
    BACKSPACE,
    TAB,
    UP_ARROW,
    DOWN_ARROW,
    LEFT_ARROW,
    RIGHT_ARROW,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    KEY_0,
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// Names as scripts write them: "up", "down", "left", "right", "space", "escape", "back", "enter",
// "a" … "z", "0" … "9", "f1" … "f12". Unknown names give UNKNOWN.
KeyCode keyCodeFromName(const std::string& name);
const char* keyCodeName(KeyCode code);

}  // namespace engine
