#pragma once
// What the in-level screens share in their look: the one-unit white tile they scale into borders and
// backings, the turning of their spinners, and how they write a time.

#include <functional>
#include <string>

#include "engine/base/Math.h"
#include "engine/ui/Widget.h"

namespace engine {
class Action;
class Button;
}  // namespace engine

namespace ingame {

// One unit of white: scaled to any rectangle and tinted.
inline constexpr const char* WHITE_TEXTURE = "Textures/Tileable/solid/white.png";

// A spinner's turn: -360 degrees every 2 s, for ever.
engine::Action* spinForever();

// Seconds with two decimals ("12.35").
std::string formatSeconds(double seconds);

// The card of a records list row of `size` on `row`: an invisible button over the whole row named
// `name` (it takes the taps, and lets the list scroll), a border in `color` (z-order 0) and a paper
// card 3 units smaller inside it (z-order 1). Returns the button.
engine::Button* addRecordCard(engine::Widget* row, const engine::Size& size, const engine::Color3B& color,
                              const char* name, engine::Widget::TouchCallback handler);

}  // namespace ingame
